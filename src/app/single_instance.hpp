// Keeps a second copy of the reader from running on the same machine.
#pragma once

#include "platform/single_instance.hpp"

namespace varnok::app {

inline constexpr const char* kSingleInstanceName = "uniqueserverID";
inline constexpr const char* kOneCopyMessage =
    "Only one copy of Varnok Ticket Reader can be executed at the same time!";

using platform::SingleInstanceGuard;

}  // namespace varnok::app

// How a file's access list is judged, apart from reading it: Wine keeps no access lists of its
// own (it makes one from the Unix mode), so the rules are tried on lists built in memory.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/files.hpp"

namespace varnok::platform::windows {

// The warning openPermissions gives for `dacl` (nullptr: a NULL DACL) on the file `name`.
std::optional<std::string> judgeAccessList(const PACL dacl, const std::string& name, Secret secret,
                                           const std::string& serviceAccount);

}  // namespace varnok::platform::windows

// Everything the readers and posting share for the life of the program, in one place.
#pragma once

#include "core/company_settings.hpp"

namespace varnok::core {

struct ReaderState {
    CompanySettings settings;
};

}  // namespace varnok::core

// What an agency keeps its books in: the currency of every amount it posts, and the country
// whose itineraries are domestic. From reader.conf; the defaults are those of the agency the
// rules were written for.
#pragma once

#include <string>

namespace varnok::air {

inline constexpr const char* kDefaultCurrency = "LYD";
inline constexpr const char* kDefaultHomeCountry = "LY";

struct Books {
    std::string currency = kDefaultCurrency;        // where the rules say "LYD" (the local currency)
    std::string homeCountry = kDefaultHomeCountry;  // where the rules compare the itinerary with "LY"
};

}  // namespace varnok::air

// What an agency keeps its books in and by: the currency of every amount it posts, the country
// whose itineraries are domestic and whose own tax has a column of its own, the airports that
// count as home for the commission rule of carriers 077 and 176, and the carriers posting
// skips. From reader.conf; the defaults are those of the Libyan agency the rules were written
// for, and a Libyan agency's books do not change with them.
#pragma once

#include <string>
#include <vector>

namespace varnok::air {

inline constexpr const char* kDefaultCurrency = "LYD";
inline constexpr const char* kDefaultHomeCountry = "LY";

// The agency's home airports: Tripoli, Sebha, Benghazi, Tobruk, Labraq, Mitiga, Ghat.
inline std::vector<std::string> defaultLocalAirports() { return {"TIP", "SEB", "BEN", "TOB", "LAQ", "MRA", "LTD"}; }
// The airlines whose tickets the agency books elsewhere, by their three-digit codes.
inline std::vector<std::string> defaultExcludedCarriers() { return {"368", "928", "854", "301", "215", "762"}; }

struct Books {
    std::string currency = kDefaultCurrency;                          // where the rules say "LYD" (the local currency)
    std::string homeCountry = kDefaultHomeCountry;                    // where the rules compare the itinerary with "LY"
                                                                      // and where they name the LY tax
    std::vector<std::string> localAirports = defaultLocalAirports();  // local_airports; none: no 077/176 rule
    std::vector<std::string> excludedCarriers = defaultExcludedCarriers();  // excluded_carriers
};

}  // namespace varnok::air

// The company's settings, loaded once at start from geninfo and agencies.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace varnok::core {

struct CompanySettings {
    std::int32_t GenCompID = 0;
    std::string GenAirFilePath;     // ends with the folder separator
    std::string GenAirfileFormat;   // fixed start of every AIR file name
    std::string GenAirFileSuffix;   // fixed end, extension included
    std::string GenAirFileLong;     // number picture, such as "0000"
    std::string GenAgentFilesPath;  // the company's; a sub-agent's read shows its own (CarryOver)
    std::int32_t GenisExZero = 0;
    std::string GenRFAccount;
    std::string GenRFAccountGL;
    std::string GenNOFTGLAccNo;      // account of agency 998899 (no known agency)
    std::string GenInactiveGLAccNo;  // account of agency 778877 (inactive agencies)
    std::string GenFlag;             // hourly latch: "0", "1", or empty when never loaded

    // Read at start and kept, though no operation uses them: the printed company header.
    std::string compname, footer, iataid, logo, amadeusid, compename;
    std::int32_t trprint = 0;
    std::array<std::string, 4> at{}, et{}, af{}, ef{};

    bool loaded = false;  // geninfo gave a row
};

// Agencies with a fixed meaning in every agency database.
inline constexpr const char* kNoAgencyId = "998899";
inline constexpr const char* kInactiveAgencyId = "778877";

}  // namespace varnok::core

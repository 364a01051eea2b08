// geninfo and agencies to CompanySettings.
#include "app/company_settings_loader.hpp"

#include "db/query.hpp"
#include "platform/files.hpp"

namespace varnok::app {

// Replaces every '_' in the stored text with platform::kPathSeparator and leaves all other
// characters as they are, so with '/' as the separator the stored "data_air_in" becomes
// "data/air/in".
std::string airFolderFromStored(std::string_view stored) {
    std::string path(stored);
    for (auto& c : path) {
        if (c == '_') c = platform::kPathSeparator;
    }
    return path;
}

// Only the first row of geninfo is read, through the second connection. The two agency accounts
// are then read through the main connection. An empty geninfo returns false before any field of s
// is touched.
bool loadCompanySettings(db::Connection& main, db::Connection& second, core::CompanySettings& s,
                         core::OperatorChannel& channel) {
    db::Query info(second, "Select *  From geninfo");
    const auto row = info.open();
    if (!row) {
        channel.error(kNoCompanyDataMessage);
        return false;
    }
    // Read in the stored order, so a failing column leaves the earlier ones set.
    s.GenCompID = row->integer("genCompID");
    s.compname = row->text("compname");
    s.footer = row->text("footer");
    s.iataid = row->text("iataid");
    s.logo = row->text("logo");
    s.amadeusid = row->text("amadeusid");
    s.compename = row->text("compename");
    s.GenAirFilePath = airFolderFromStored(row->text("airfilepath"));
    s.GenAirfileFormat = row->text("airfileformat");
    s.GenAirFileSuffix = row->text("AirFileSuffix");
    s.GenAirFileLong = row->text("AirFilelong");
    s.trprint = row->integer("trprint");
    // The four-slot arrays come from columns numbered from 1, so slot 0 holds at1 and slot 3 holds
    // at4.
    for (std::size_t i = 0; i < 4; ++i) s.at[i] = row->text("at" + std::to_string(i + 1));
    for (std::size_t i = 0; i < 4; ++i) s.et[i] = row->text("et" + std::to_string(i + 1));
    for (std::size_t i = 0; i < 4; ++i) s.af[i] = row->text("af" + std::to_string(i + 1));
    for (std::size_t i = 0; i < 4; ++i) s.ef[i] = row->text("ef" + std::to_string(i + 1));
    s.GenAgentFilesPath = row->text("AgentPath");
    s.GenisExZero = row->integer("isexzero");
    s.GenRFAccount = row->text("RFAccFT");
    s.GenRFAccountGL = row->text("RFAccGL");
    s.GenFlag = "0";

    // Runs one query per agency id. When no agency row matches, the account is an empty string
    // rather than an error, so the load still succeeds and reaches loaded = true.
    auto accountOf = [&main](const char* agencyId) {
        db::Query q(main, "Select genaccno from agencies where agencyid= :agencyid");
        q.setText("agencyid", agencyId);
        const auto agency = q.open();
        return agency ? agency->text("genaccno") : std::string();
    };
    s.GenNOFTGLAccNo = accountOf(core::kNoAgencyId);
    s.GenInactiveGLAccNo = accountOf(core::kInactiveAgencyId);
    // Only now: a reader that waits for the settings through an outage must not start on half.
    s.loaded = true;
    return true;
}

}  // namespace varnok::app

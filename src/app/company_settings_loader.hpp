// Loading of the company settings from geninfo (second connection) and the accounts of the
// two special agencies (main connection).
#pragma once

#include "core/company_settings.hpp"
#include "core/operator_channel.hpp"
#include "db/connection.hpp"

namespace varnok::app {

inline constexpr const char* kNoCompanyDataMessage = "لا يوجد بيانات للشركة";

// Returns false when geninfo holds no row (the operator is told, nothing is set). A
// database or conversion error propagates; fields set before it keep their values.
bool loadCompanySettings(db::Connection& main, db::Connection& second, core::CompanySettings& settings,
                         core::OperatorChannel& channel);

// The stored AIR folder uses "_" where the path has a folder separator.
std::string airFolderFromStored(std::string_view stored);

}  // namespace varnok::app

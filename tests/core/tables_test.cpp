// The tables the writers name are the tables the cluster's keys file gives a primary key: a
// table written and left out of it would be replicated without a key, and no conflict between
// two nodes writing it would ever be found.
#include "core/tables.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "reading/import_list.hpp"
#include "reading/reader_lock.hpp"

using namespace varnok;

TEST(TablesWritten, AreTheTablesTheClusterKeysFileKeys) {
    std::ifstream in(std::filesystem::path(VARNOK_SOURCE_DIR) / "sql" / "cluster-keys.sql");
    ASSERT_TRUE(in) << "sql/cluster-keys.sql";
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string sql = whole.str();
    std::smatch list;
    ASSERT_TRUE(std::regex_search(sql, list, std::regex(R"(TABLE_NAME IN \(([^)]*)\))"))) << "no table list";
    std::set<std::string> keyed;
    const std::string names = list[1];
    const std::regex quoted(R"('([A-Za-z_0-9]+)')");
    for (auto it = std::sregex_iterator(names.begin(), names.end(), quoted); it != std::sregex_iterator(); ++it) {
        keyed.insert((*it)[1]);
    }
    std::set<std::string> written{std::string(reading::kLeaseTable), std::string(reading::kImportTable)};
    for (const std::string_view table : core::tables::kWritten) written.insert(std::string(table));
    EXPECT_EQ(keyed, written);
}

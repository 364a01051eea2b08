// The books' side of the crash tests: what a clean read of a file wrote, ticket by ticket,
// against which a read that was cut off is checked.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "db/query.hpp"
#include "reader_fixture.hpp"
#include "support/fixtures.hpp"

namespace varnok::testsupport {

// The three tickets of sale_family_domestic.AIR.
inline const std::vector<std::string> kFamily = {"2000000001", "2000000002", "2000000003"};

// `files` one-ticket sales in `folder`, AIR0001.AIR on, with tickets of their own from
// `firstTicket` + 1; their ticket numbers.
inline std::vector<std::string> oneTicketSales(const TempDir& folder, int files, long long firstTicket) {
    const std::string sale = fixtureText("sale_one_pax_intl.AIR");
    std::vector<std::string> tickets;
    for (int n = 1; n <= files; ++n) {
        std::string text = sale;
        const std::string ticket = std::to_string(firstTicket + n);
        for (auto at = text.find("1234567890"); at != std::string::npos; at = text.find("1234567890", at)) {
            text.replace(at, 10, ticket);
        }
        char name[32];
        std::snprintf(name, sizeof name, "AIR%04d.AIR", n);
        folder.write(name, text);
        tickets.push_back(ticket);
    }
    return tickets;
}

class BooksCheck {
public:
    // Every table a ticket's posting writes, with the column that holds its ticket number.
    static constexpr std::pair<const char*, const char*> kTables[] = {
        {"airfilestkt", "tktno"},    {"foreigntrans", "docno"}, {"foretax", "docno"}, {"foredetails", "docno"},
        {"vendorstatment", "docno"}, {"agentmove", "DocNo"},    {"cashier", "docno"},
    };

    // Takes the rows as they stand now, after a clean read of the tickets, as the reference.
    BooksCheck(db::Connection& conn, std::vector<std::string> tickets)
        : conn_(conn), tickets_(std::move(tickets)), reference_(rows()) {}
    // The reference is `perTable` rows in every table for every ticket.
    BooksCheck(db::Connection& conn, std::vector<std::string> tickets, int perTable)
        : conn_(conn), tickets_(std::move(tickets)) {
        for (const auto& ticket : tickets_) {
            for (const auto& [table, column] : kTables) reference_[ticket][table] = perTable;
        }
    }

    // Each ticket's posting is either wholly in the books (as the clean read left it) or not
    // at all. Its registration is not part of that: a ticket that failed keeps it beside its
    // "Reader Error" row.
    void expectEachTicketWholeOrAbsent() const {
        const auto now = rows();
        for (const auto& ticket : tickets_) {
            bool any = false, all = true;
            for (const auto& [table, column] : kTables) {
                if (std::string_view(table) == "airfilestkt") continue;
                const int n = now.at(ticket).at(table);
                any = any || n > 0;
                all = all && n == reference_.at(ticket).at(table);
            }
            EXPECT_TRUE(!any || all) << "ticket " << ticket << " is half in the books: " << describe(now.at(ticket))
                                     << " where a whole posting has " << describe(reference_.at(ticket));
        }
    }
    // Every ticket is in the books exactly as the clean read left it: nothing missing, nothing twice.
    void expectAllPostedOnce() const { EXPECT_EQ(rows(), reference_); }

private:
    static std::string describe(const std::map<std::string, int>& tables) {
        std::string out;
        for (const auto& [table, n] : tables) out += table + "=" + std::to_string(n) + " ";
        return out;
    }
    using Counts = std::map<std::string, std::map<std::string, int>>;
    Counts rows() const {
        Counts counts;
        for (const auto& ticket : tickets_) {
            for (const auto& [table, column] : kTables) {
                db::Query q(conn_, std::string("select count(*) as n from ") + table + " where " + column + " = :x1");
                q.setText("x1", ticket);
                counts[ticket][table] = q.open()->integer("n");
            }
        }
        return counts;
    }

    db::Connection& conn_;
    std::vector<std::string> tickets_;
    Counts reference_;
};

}  // namespace varnok::testsupport

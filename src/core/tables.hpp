// The tables of the books the reader writes, each named once. Every writer takes its table's
// name from here; check (which wants InnoDB and a primary key on each, on a cluster) reads this
// list, and a test holds sql/cluster-keys.sql to it.
#pragma once

#include <array>
#include <string_view>

namespace varnok::core::tables {

inline constexpr std::string_view kForeigntrans = "foreigntrans";  // the sales book
inline constexpr std::string_view kForetax = "foretax";
inline constexpr std::string_view kForedetails = "foredetails";
inline constexpr std::string_view kVendorstatment = "vendorstatment";
inline constexpr std::string_view kAgentmove = "agentmove";
inline constexpr std::string_view kCashier = "cashier";
inline constexpr std::string_view kTrlist = "trlist";
inline constexpr std::string_view kTrsn = "trsn";
inline constexpr std::string_view kTktdetails = "tktdetails";
inline constexpr std::string_view kPersondetails = "persondetails";
inline constexpr std::string_view kTraceop = "traceop";
inline constexpr std::string_view kTrace = "trace";
inline constexpr std::string_view kAirfileseqsn = "airfileseqsn";
inline constexpr std::string_view kAirfileseqforetrans = "airfileseqforetrans";
inline constexpr std::string_view kAirfilestkt = "airfilestkt";
// Written by the stored procedure spGetGenUSN, which the reader calls for each sales row's sn.
inline constexpr std::string_view kGenusn = "genusn";

// Every one of them, in name order (the reader's lease table, ReaderLock's own, comes apart).
inline constexpr std::array kWritten = {kAgentmove,    kAirfileseqforetrans,
                                        kAirfileseqsn, kAirfilestkt,
                                        kCashier,      kForedetails,
                                        kForeigntrans, kForetax,
                                        kGenusn,       kPersondetails,
                                        kTktdetails,   kTrace,
                                        kTraceop,      kTrlist,
                                        kTrsn,         kVendorstatment};

}  // namespace varnok::core::tables

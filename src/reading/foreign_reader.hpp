// The foreign-transaction reader: the same AIR files with a sequence of its own, each ticket
// recorded as a single sales row.
#pragma once

#include "posting/foreign_posting.hpp"
#include "reading/automatic_reader.hpp"

namespace varnok::reading {

class ForeignReader {
public:
    ForeignReader(const ReaderServices& services, posting::ForeignPosting& posting)
        : s_(services),
          posting_(posting),
          numbered_(SequenceKind::Foreign, s_),
          handOver_(ReaderKind::Foreign, services, posting) {}

    // FB1Click: at most one file; `overrideNumber` as the automatic reader's (the window's Edit3).
    ReadOutcome readNext(const std::string& overrideNumber = {});

private:
    ReaderServices s_;
    posting::ForeignPosting& posting_;
    NumberedReader numbered_;
    FileHandOver handOver_;
};

}  // namespace varnok::reading

// The automatic reader: the next numbered AIR file, recognised and handed over ticket by
// ticket to posting.
#pragma once

#include "reading/file_watch.hpp"
#include "reading/hand_over.hpp"
#include "reading/reader_lock.hpp"
#include "reading/sequence.hpp"
#include "reading/stall_watch.hpp"

namespace varnok::reading {

// What the two numbered readers share: their sequence, the lock that keeps any second reader
// off the database, and the watch over the file they wait for.
struct NumberedReader {
    NumberedReader(SequenceKind sequenceKind, ReaderServices& services)
        : sequence(sequenceKind, services.state, services.connection, services.clock),
          lock(*services.lock),
          kind(sequenceKind == SequenceKind::Foreign ? "foreign" : "automatic") {}
    FileSequence sequence;
    ReaderLock& lock;
    std::string kind;  // as the lease names the reader
    FileWatch watch;
    StallWatch stalls;
    // The last number this reader consumed itself: the number after it cannot have been
    // touched by an earlier, interrupted read (that read would have consumed this one first)...
    std::optional<int> consumed;
    // ...unless this process began to read it and did not finish (an outage, a commit whose
    // answer was lost): that number's registrations are looked up as at a first read.
    std::optional<int> tried;
};

class AutomaticReader {
public:
    explicit AutomaticReader(const ReaderServices& services)
        : s_(services),
          numbered_(SequenceKind::Automatic, s_),
          handOver_(ReaderKind::Automatic, services, services.posting) {}

    // BitBtn1Click: at most one file. A fault of the file ends the read with the number
    // consumed and a "Reader Error" trace row; a fault of the database leaves the number to
    // be read again. `overrideNumber`, when not empty, is the number to read instead of the
    // next one (the window's override box, Edit1).
    ReadOutcome readNext(const std::string& overrideNumber = {});

private:
    ReaderServices s_;
    NumberedReader numbered_;
    FileHandOver handOver_;
};

// The sequence steps both numbered readers share, then the hand-over: the next number, its
// file, complete, read, and the number consumed with the read's outcome. `found` runs once
// the file is there and about to be read.
ReadOutcome readNumberedFile(NumberedReader& reader, FileHandOver& handOver, ReaderServices& services,
                             const std::string& overrideBox, const std::function<void(int)>& found = {});

}  // namespace varnok::reading

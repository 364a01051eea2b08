// The automatic reader: the next numbered AIR file, recognised and handed over ticket by
// ticket to posting.
#pragma once

#include "reading/hand_over.hpp"
#include "reading/sequence.hpp"

namespace varnok::reading {

class AutomaticReader {
public:
    explicit AutomaticReader(ReaderServices services)
        : s_(services),
          sequence_(SequenceKind::Automatic, services.state, services.connection, services.clock),
          handOver_(ReaderKind::Automatic, services, [p = &services.posting] {
              p->post();
              return p->wroteRows();
          }) {}

    // BitBtn1Click: at most one file. A conversion or database error ends the read (the
    // file stays consumed) and is recorded as a "Reader Error" trace row.
    ReadOutcome readNext();

private:
    ReaderServices s_;
    FileSequence sequence_;
    FileHandOver handOver_;
};

// The sequence steps both numbered readers share: the next number, its file, settled,
// consumed. Returns false when there is nothing to read yet (`out` says why).
bool takeNextFile(FileSequence& sequence, ReaderServices& services, const std::string& overrideBox, ReadOutcome& out,
                  const std::function<void(int)>& found = {});

}  // namespace varnok::reading

// The foreign-transaction reader's own sequence, then the shared hand-over.
#include "reading/foreign_reader.hpp"

namespace varnok::reading {

ReadOutcome ForeignReader::readNext() {
    ReadOutcome out;
    const bool take = takeNextFile(sequence_, s_, s_.state.controls.Edit3, out,
                                   [this](int number) { s_.state.controls.Label6 = std::to_string(number); });
    if (take) handOver_.read(out.path, s_.state.file.SS, out);
    return out;
}

}  // namespace varnok::reading

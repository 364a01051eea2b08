// The foreign-transaction reader's own sequence, then the shared hand-over.
#include "reading/foreign_reader.hpp"

namespace varnok::reading {

ReadOutcome ForeignReader::readNext() {
    return readNumberedFile(numbered_, handOver_, s_, s_.state.controls.Edit3,
                            [this](int number) { s_.state.controls.Label6 = std::to_string(number); });
}

}  // namespace varnok::reading

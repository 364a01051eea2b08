// The foreign-transaction reader's own sequence, then the shared hand-over.
#include "reading/foreign_reader.hpp"

namespace varnok::reading {

ReadOutcome ForeignReader::readNext() {
    posting_.clearReached();
    std::string found;
    ReadOutcome out =
        readNumberedFile(numbered_, handOver_, s_, s_.state.controls.Edit3, [&found](int number) {
            found = std::to_string(number);
        });
    out.foreignLabel = posting_.reached().empty() ? found : posting_.reached();
    return out;
}

}  // namespace varnok::reading

// The foreign-transaction reader's own sequence, then the shared hand-over.
#include "reading/foreign_reader.hpp"

namespace varnok::reading {

ReadOutcome ForeignReader::readNext(const std::string& overrideNumber) {
    posting_.clearReached();
    std::string found;
    ReadOutcome out = readNumberedFile(numbered_, handOver_, s_, overrideNumber,
                                       [&found](int number) { found = std::to_string(number); });
    out.foreignLabel = posting_.reached().empty() ? found : posting_.reached();
    return out;
}

}  // namespace varnok::reading

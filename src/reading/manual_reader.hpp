// The manual reader: one AIR file the operator chose, read outside the numbered sequence,
// with its segments and passengers stored as well.
#pragma once

#include <optional>
#include <string>

#include "reading/hand_over.hpp"

namespace varnok::reading {

// The file number in a chosen path: after "AIR_" up to the extension, or else the digits just
// before the extension. Throws ConversionError when there is no whole number there.
int fileNumberFromPath(const std::string& path);

class ManualReader {
public:
    explicit ManualReader(const ReaderServices& services)
        : s_(services),
          handOver_(ReaderKind::Manual, services, services.posting) {}

    // B44Click after the dialog: nothing happens for an empty choice or a missing file.
    ReadOutcome read(const std::string& chosenPath);

private:
    ReaderServices s_;
    FileHandOver handOver_;
};

}  // namespace varnok::reading

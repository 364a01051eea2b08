// Manual reading of a chosen file.
#include "reading/manual_reader.hpp"

#include <filesystem>

#include "air/extraction.hpp"

namespace varnok::reading {

int fileNumberFromPath(const std::string& path) {
    const std::size_t length = path.size();
    std::string number;
    if (const auto p = path.find("AIR_"); p != std::string::npos) {
        const std::size_t start = p + 4;
        const std::size_t end = length >= 4 ? length - 4 : 0;
        number = end > start ? path.substr(start, end - start) : "";
    } else {
        // Positions L-8 to L-4: the five characters before the dot and extension.
        number = length >= 9 ? path.substr(length - 9, 5) : path.substr(0, length >= 4 ? length - 4 : 0);
    }
    return air::wholeNumberOf(number, "file number of the chosen file");
}

ReadOutcome ManualReader::read(const std::string& chosenPath) {
    ReadOutcome out;
    if (chosenPath.empty()) return out;
    air::ParsedTicket& t = s_.state.ticket;
    t.resetForRead();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(chosenPath, ec)) return out;
    out.path = chosenPath;
    try {
        s_.state.file.NextairFile = fileNumberFromPath(chosenPath);
    } catch (const std::exception& e) {
        out.result = ReadOutcome::Result::Failed;
        out.error = e.what();
        return out;
    }
    out.fileNumber = s_.state.file.NextairFile;
    t.AIRPNRCURR = "LYD";
    // A sub-agent's copy is of this file, not of the automatic reader's last one.
    s_.lookups.setChosenFile(std::filesystem::path(chosenPath));
    handOver_.read(chosenPath, chosenPath, out);
    s_.lookups.setChosenFile(std::nullopt);
    return out;
}

}  // namespace varnok::reading

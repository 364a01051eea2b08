// Manual reading of a chosen file.
#include "reading/manual_reader.hpp"

#include <filesystem>

#include "air/extraction.hpp"
#include "platform/paths.hpp"
#include "text/conversion_error.hpp"

namespace varnok::reading {

int fileNumberFromPath(const std::string& path) {
    const std::size_t length = path.size();
    std::string number;
    if (const auto p = path.find("AIR_"); p != std::string::npos) {
        const std::size_t start = p + 4;
        const std::size_t end = length >= 4 ? length - 4 : 0;
        number = end > start ? path.substr(start, end - start) : "";
        return air::wholeNumberOf(number, "file number of the chosen file");
    }
    // The digits just before the extension: AIR0042.AIR is 42, as the reader itself names
    // its files (the old rule took five characters, and could not read a four-digit name).
    const std::size_t folder = path.find_last_of("/\\");
    const std::size_t nameStart = folder == std::string::npos ? 0 : folder + 1;
    const std::size_t dot = path.rfind('.');
    const std::size_t end = dot != std::string::npos && dot >= nameStart ? dot : length;
    std::size_t start = end;
    while (start > nameStart && path[start - 1] >= '0' && path[start - 1] <= '9') --start;
    const std::string name = path.substr(nameStart);
    if (start == end) {
        throw text::ConversionError("the chosen file '" + name + "' has no number before its extension", name);
    }
    return air::wholeNumberOf(path.substr(start, end - start), "file number of the chosen file");
}

ReadOutcome ManualReader::read(const std::string& chosenPath) {
    ReadOutcome out;
    if (chosenPath.empty()) return out;
    s_.state.ticket = air::ParsedTicket{};  // let go, as every read does
    std::error_code ec;
    if (!std::filesystem::is_regular_file(platform::pathOf(chosenPath), ec)) return out;
    out.path = chosenPath;
    try {
        s_.state.file.NextairFile = fileNumberFromPath(chosenPath);
    } catch (const std::exception& e) {
        // Recorded as any failed read is, so the agency sees it in its books.
        handOver_.reject(chosenPath, e.what(), out);
        return out;
    }
    out.fileNumber = s_.state.file.NextairFile;
    handOver_.read(chosenPath, chosenPath, out);
    return out;
}

}  // namespace varnok::reading

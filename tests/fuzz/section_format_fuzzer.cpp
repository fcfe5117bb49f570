// Any bytes as a section file: read as the format's rules say, saved and
// read again to the same lines; and any lines an editor may hold written and
// read back unchanged.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "section_format.h"

using namespace quellmark;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

// The reading rules one byte at a time, as plainly as they can be put.
std::vector<std::string> linesByTheRules(std::string_view bytes, TextEnd end)
{
    std::vector<std::string> lines;
    std::string line;
    bool lineStarted = false;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != kSUB; ++i) {
        if (bytes[i] != kCR) {
            line += bytes[i];
            lineStarted = true;
            continue;
        }
        lines.push_back(line);
        line.clear();
        lineStarted = false;
        if (i + 1 < bytes.size() && bytes[i + 1] == kLF)
            ++i;
    }
    if (lineStarted && end == TextEnd::Complete)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> splitAtCR(std::string_view bytes)
{
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t cr = bytes.find(kCR, start);
        pieces.emplace_back(bytes.substr(start, cr - start));
        if (cr == std::string_view::npos)
            return pieces;
        start = cr + 1;
    }
}

// Lines without CR come back as they were, but a SUB in one ends the text:
// that line keeps what stood before it, if anything, and the rest is gone.
std::vector<std::string> linesAfterSaving(std::vector<std::string> lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t sub = lines[i].find(kSUB);
        if (sub == std::string::npos)
            continue;
        lines[i].resize(sub);
        lines.resize(lines[i].empty() ? i : i + 1);
        break;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    for (const TextEnd end : {TextEnd::Complete, TextEnd::Cut})
        require(readSectionLines(bytes, end) == linesByTheRules(bytes, end));

    const std::vector<std::string> loaded = readSectionLines(bytes);
    const std::string saved = writeSectionLines(loaded);
    require(readSectionLines(saved) == loaded);

    const std::vector<std::string> edited = splitAtCR(bytes);
    require(readSectionLines(writeSectionLines(edited)) == linesAfterSaving(edited));
    return 0;
}

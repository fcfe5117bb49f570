#include "section_format.h"

namespace quellmark {

std::vector<std::string> readSectionLines(std::string_view bytes, TextEnd end)
{
    std::vector<std::string> lines;
    forEachSectionLine(bytes, [&](std::string_view line) { lines.emplace_back(line); }, end);
    return lines;
}

std::string writeSectionLines(const std::vector<std::string> &lines)
{
    std::size_t size = 0;
    for (const std::string &line : lines)
        size += line.size() + kLineEnd.size();
    std::string bytes;
    bytes.reserve(size);
    for (const std::string &line : lines)
        bytes.append(line).append(kLineEnd);
    return bytes;
}

} // namespace quellmark

#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quellmark {

// The mission compiler's text format, at the level of bytes.
//
// A CR ends a line, and an LF right after it belongs to that line end; any
// other LF is an ordinary character. The first SUB (0x1A) ends the text as
// the end of the file does. A line end at the very end gives no further
// empty line, and a last line without a line end is still a line. Writing
// puts CR LF after every line and nothing else.

inline constexpr char kCR = '\r';
inline constexpr char kLF = '\n';
inline constexpr char kSUB = '\x1a';
inline constexpr std::string_view kLineEnd = "\r\n";

// Whether the bytes are the whole file or only what was read before a read
// failed; then an unterminated last piece is not a line, as the reader never
// finished it.
enum class TextEnd { Complete, Cut };

// Calls `onLine(std::string_view)` for every line of a section file, in order.
template<typename OnLine>
void forEachSectionLine(std::string_view bytes, OnLine &&onLine, TextEnd end = TextEnd::Complete)
{
    if (const void *sub = std::memchr(bytes.data(), kSUB, bytes.size()))
        bytes = bytes.substr(0, static_cast<const char *>(sub) - bytes.data());
    const char *pos = bytes.data();
    const char *const stop = pos + bytes.size();
    while (pos != stop) {
        const char *cr = static_cast<const char *>(std::memchr(pos, kCR, stop - pos));
        if (!cr) {
            if (end == TextEnd::Complete)
                onLine(std::string_view(pos, stop - pos));
            return;
        }
        onLine(std::string_view(pos, cr - pos));
        pos = cr + 1;
        if (pos != stop && *pos == kLF)
            ++pos;
    }
}

std::vector<std::string> readSectionLines(std::string_view bytes, TextEnd end = TextEnd::Complete);
std::string writeSectionLines(const std::vector<std::string> &lines);

} // namespace quellmark

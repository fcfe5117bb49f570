#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The lines are found a window of 64 bytes at a time, through masks of the
// window's CRs and SUBs: lines are often short, and a search per line would
// cost more than the line.
inline constexpr std::size_t kScanWindow = 64;

// A bit for each CR and for each SUB among `count` (at most 64) bytes.
struct ScanMarks
{
    std::uint64_t crs = 0;
    std::uint64_t subs = 0;
};

inline ScanMarks scanWindow(const char *pos, std::size_t count)
{
    ScanMarks marks;
    std::size_t i = 0;
#ifdef __SSE2__
    if (count == kScanWindow) {
        for (; i < kScanWindow; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pos + i));
            const auto bits = [&](char c) {
                return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))))) << i;
            };
            marks.crs |= bits(kCR);
            marks.subs |= bits(kSUB);
        }
    }
#endif
    for (; i < count; ++i) {
        marks.crs |= std::uint64_t(pos[i] == kCR) << i;
        marks.subs |= std::uint64_t(pos[i] == kSUB) << i;
    }
    return marks;
}

// Calls `onLine(std::string_view)` for every line of a section file, in order.
template<typename OnLine>
void forEachSectionLine(std::string_view bytes, OnLine &&onLine, TextEnd end = TextEnd::Complete)
{
    const char *const text = bytes.data();
    std::size_t size = bytes.size();
    std::size_t lineStart = 0;
    for (std::size_t window = 0; window < size; window += kScanWindow) {
        ScanMarks marks = scanWindow(text + window, std::min(kScanWindow, size - window));
        if (marks.subs != 0) {
            const int sub = std::countr_zero(marks.subs);
            size = window + sub;
            marks.crs &= (std::uint64_t(1) << sub) - 1;
        }
        for (std::uint64_t crs = marks.crs; crs != 0; crs &= crs - 1) {
            const std::size_t cr = window + std::countr_zero(crs);
            onLine(std::string_view(text + lineStart, cr - lineStart));
            lineStart = cr + 1;
            if (lineStart != size && text[lineStart] == kLF)
                ++lineStart;
        }
    }
    if (end == TextEnd::Complete && lineStart != size)
        onLine(std::string_view(text + lineStart, size - lineStart));
}

std::vector<std::string> readSectionLines(std::string_view bytes, TextEnd end = TextEnd::Complete);
std::string writeSectionLines(const std::vector<std::string> &lines);

} // namespace quellmark

#include "charmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quellmark {

namespace {

constexpr char16_t kControlPictures = 0x2400;

constexpr bool showsAsControlPicture(unsigned byte)
{
    return byte < 0x20 && byte != '\t';
}

// Windows-1252's 0x80-0x9F; the unassigned bytes keep their own value.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::array<char16_t, 256> makeDecodeTable()
{
    std::array<char16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (showsAsControlPicture(byte))
            table[byte] = char16_t(kControlPictures + byte);
        else if (byte >= 0x80 && byte < 0xA0)
            table[byte] = kHighControls[byte - 0x80];
        else
            table[byte] = char16_t(byte);
    }
    return table;
}

constexpr std::array<char16_t, 256> kDecode = makeDecodeTable();

constexpr std::size_t kBlock = 16;
// How far ahead of the writing a codec's output grows: within the
// second-level cache.
constexpr std::size_t kSlice = 32 * 1024;

void decodeBytes(const char *in, std::size_t count, char16_t *out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = kDecode[static_cast<unsigned char>(in[i])];
}

#ifdef __SSE2__

// Nearly every byte of a section stands for the character of the same
// value, and blocks of 16 of them are copied at once. The exceptions are the
// C0 controls but TAB, and 0x80-0x9F: the values with bits 5 and 6 clear.
// A bit for each of the 16 bytes that is an exception.
unsigned otherBytes(__m128i bytes)
{
    const __m128i controls = _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(0x60)), _mm_setzero_si128());
    const __m128i tabs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'));
    return unsigned(_mm_movemask_epi8(_mm_andnot_si128(tabs, controls)));
}

// Widens the 16 bytes, then puts the right character where a byte is not its own.
void decodeBlock(const char *in, char16_t *out)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
    for (unsigned others = otherBytes(bytes); others != 0; others &= others - 1) {
        const int at = std::countr_zero(others);
        out[at] = kDecode[static_cast<unsigned char>(in[at])];
    }
}

// Stores the low bytes of 16 characters; returns a bit for each of them
// that does not stand for its low byte.
unsigned narrowBlock(const char16_t *in, char *out)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 8));
    // Saturated: a character above U+00FF gives 0x00 or 0xFF, but its high byte tells.
    const __m128i low = _mm_packus_epi16(first, second);
    const __m128i high = _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
    const unsigned wide = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128()))) & 0xFFFF;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), low);
    return otherBytes(low) | wide;
}

#endif

// A line's bytes as characters: whole blocks, the last one overlapping its
// predecessor, and lines shorter than a block byte by byte.
void decodeLine(std::string_view line, char16_t *out)
{
#ifdef __SSE2__
    if (line.size() >= kBlock) {
        const std::size_t lastBlock = line.size() - kBlock;
        for (std::size_t i = 0; i < lastBlock; i += kBlock)
            decodeBlock(line.data() + i, out + i);
        decodeBlock(line.data() + lastBlock, out + lastBlock);
        return;
    }
#endif
    decodeBytes(line.data(), line.size(), out);
}

// A string filled front to back, reserved for the longest result. resize()
// zero-fills what it adds; growing the string a slice at a time, just ahead
// of the writing, does that while the slice is in the cache rather than in a
// pass of its own over the whole result.
template<typename String>
class GrowingOutput
{
public:
    using Char = typename String::value_type;

    GrowingOutput(String &text, std::size_t longest)
        : m_text(text)
    {
        m_text.reserve(longest);
    }

    // Where the next `count` elements go; advance() keeps them.
    Char *room(std::size_t count)
    {
        if (m_used + count > m_text.size())
            m_text.resize(std::max(m_used + count, std::min(m_text.size() + kSlice, m_text.capacity())));
        return m_text.data() + m_used;
    }
    void advance(std::size_t count) { m_used += count; }
    void finish() { m_text.resize(m_used); }

private:
    String &m_text;
    std::size_t m_used = 0;
};

// A line can't hold CR or SUB: the format reads them as a line end or the end
// of the text. A lone LF is an ordinary character of a line.
constexpr bool lineCanHold(unsigned byte)
{
    return byte != '\r' && byte != '\x1a';
}

constexpr int kNoByte = -1;

// The byte for every character below U+0100, or kNoByte.
constexpr std::array<int, 256> makeLowEncodeTable()
{
    std::array<int, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        const bool c1Control = c >= 0x80 && c < 0xA0 && kHighControls[c - 0x80] != c;
        // A raw LF in editor text is a line break, not a character.
        table[c] = (c1Control || !lineCanHold(c) || c == '\n') ? kNoByte : int(c);
    }
    return table;
}

constexpr std::array<int, 256> kEncodeLow = makeLowEncodeTable();

int byteForChar(char16_t c)
{
    if (c < 0x100)
        return kEncodeLow[c];
    if (c >= kControlPictures && c < kControlPictures + 0x20) {
        const unsigned byte = c - kControlPictures;
        return showsAsControlPicture(byte) && lineCanHold(byte) ? int(byte) : kNoByte;
    }
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return int(0x80 + i);
    }
    return kNoByte;
}

std::string describe(std::size_t line, std::size_t column, char32_t character)
{
    char text[96];
    std::snprintf(text, sizeof text, "line %zu, column %zu: U+%04X cannot be stored in a section file",
                  line, column, unsigned(character));
    return text;
}

char32_t codePointAt(std::u16string_view text, std::size_t index)
{
    const char16_t c = text[index];
    if (c >= 0xD800 && c < 0xDC00 && index + 1 < text.size()) {
        const char16_t low = text[index + 1];
        if (low >= 0xDC00 && low < 0xE000)
            return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (low - 0xDC00);
    }
    return c;
}

} // namespace

char16_t charForByte(unsigned char byte)
{
    return kDecode[byte];
}

UnmappableCharacter::UnmappableCharacter(std::size_t line, std::size_t column, std::size_t offset,
                                         char32_t character)
    : std::runtime_error(describe(line, column, character))
    , m_line(line)
    , m_column(column)
    , m_offset(offset)
    , m_character(character)
{
}

EditorText decodeSection(std::string_view fileBytes, TextEnd end)
{
    EditorText result;
    // Every byte gives at most one character, and a line end adds one.
    result.m_chars = std::make_shared_for_overwrite<char16_t[]>(fileBytes.size() + 1);
    char16_t *const chars = result.m_chars.get();
    forEachSectionLine(
        fileBytes,
        [&](std::string_view line) {
            decodeLine(line, chars + result.m_size);
            chars[result.m_size + line.size()] = kEditorLineBreak;
            result.m_size += line.size() + 1;
            ++result.m_lineCount;
        },
        end);
    return result;
}

std::string encodeSection(std::u16string_view editorText)
{
    std::string bytes;
    // Every character gives at most one byte, every break two.
    GrowingOutput output(bytes, editorText.size() * 2 + kLineEnd.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    // A slice of the text at a time into room for its longest bytes, and for
    // a block's 16 that may keep fewer.
    while (i < editorText.size()) {
        const std::size_t sliceEnd = std::min(editorText.size(), i + kSlice);
        char *const first = output.room((sliceEnd - i) * 2 + kBlock);
        char *out = first;
        while (i < sliceEnd) {
#ifdef __SSE2__
            // Whole blocks while they last, then the characters before the
            // first that is not its own byte.
            for (; i < sliceEnd && i + kBlock <= editorText.size(); i += kBlock, out += kBlock) {
                if (const unsigned others = narrowBlock(editorText.data() + i, out)) {
                    const int own = std::countr_zero(others);
                    i += own;
                    out += own;
                    break;
                }
            }
            if (i >= sliceEnd)
                break;
#endif
            const char16_t c = editorText[i];
            if (c < 0x100 && kEncodeLow[c] != kNoByte) {
                *out++ = char(kEncodeLow[c]);
            } else if (isEditorLineBreak(c)) {
                *out++ = kCR;
                *out++ = kLF;
                ++line;
                lineStart = i + 1;
            } else if (const int byte = byteForChar(c); byte != kNoByte) {
                *out++ = char(byte);
            } else {
                throw UnmappableCharacter(line, i - lineStart + 1, i, codePointAt(editorText, i));
            }
            ++i;
        }
        output.advance(std::size_t(out - first));
    }
    if (!editorText.empty() && !isEditorLineBreak(editorText.back())) {
        std::copy(kLineEnd.begin(), kLineEnd.end(), output.room(kLineEnd.size()));
        output.advance(kLineEnd.size());
    }
    output.finish();
    return bytes;
}

} // namespace quellmark

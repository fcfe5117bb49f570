#include "charmap.h"

#include <array>
#include <cstdio>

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

bool isEditorLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\u2029' || c == u'\u2028';
}

char16_t charForByte(unsigned char byte)
{
    return kDecode[byte];
}

UnmappableCharacter::UnmappableCharacter(std::size_t line, std::size_t column, char32_t character)
    : std::runtime_error(describe(line, column, character))
    , m_line(line)
    , m_column(column)
    , m_character(character)
{
}

EditorText decodeSection(std::string_view fileBytes, TextEnd end)
{
    EditorText result;
    result.text.resize(fileBytes.size() + 1);
    char16_t *out = result.text.data();
    forEachSectionLine(
        fileBytes,
        [&](std::string_view line) {
            for (const char byte : line)
                *out++ = kDecode[static_cast<unsigned char>(byte)];
            *out++ = kEditorLineBreak;
            ++result.lineCount;
        },
        end);
    result.text.resize(out - result.text.data());
    return result;
}

std::string encodeSection(std::u16string_view editorText)
{
    std::string bytes;
    // Every character gives at most one byte, every break two.
    bytes.resize(editorText.size() * 2 + kLineEnd.size());
    char *out = bytes.data();
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < editorText.size(); ++i) {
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
            throw UnmappableCharacter(line, i - lineStart + 1, codePointAt(editorText, i));
        }
    }
    if (!editorText.empty() && !isEditorLineBreak(editorText.back())) {
        *out++ = kCR;
        *out++ = kLF;
    }
    bytes.resize(out - bytes.data());
    return bytes;
}

} // namespace quellmark

// Any bytes as a section file, decoded for the editor and encoded again,
// give the format's own rewrite of the file; and the same bytes taken as
// editor text (UTF-16) either are refused at the first character a file
// cannot hold or are encoded to bytes that decode to that text.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "charmap.h"

using namespace quellmark;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

// The editor text for the lines of a file, a byte at a time through the table.
std::u16string textOfLines(std::string_view bytes, TextEnd end)
{
    std::u16string text;
    for (const std::string &line : readSectionLines(bytes, end)) {
        for (const char byte : line)
            text += charForByte(static_cast<unsigned char>(byte));
        text += kEditorLineBreak;
    }
    return text;
}

void checkDecoding(std::string_view bytes)
{
    for (const TextEnd end : {TextEnd::Complete, TextEnd::Cut}) {
        const EditorText text = decodeSection(bytes, end);
        require(text.text() == textOfLines(bytes, end));
        require(text.lineCount() == readSectionLines(bytes, end).size());
    }
    require(encodeSection(decodeSection(bytes).text()) == writeSectionLines(readSectionLines(bytes)));
}

// How the editor shows the text once saved and loaded again: every kind of
// line break as the one the loader puts, a break after the last line, and
// the C0 controls that are typed or pasted raw as the pictures that stand
// for their bytes.
std::u16string asReloaded(std::u16string_view text)
{
    std::u16string shown;
    for (const char16_t c : text) {
        if (isEditorLineBreak(c))
            shown += kEditorLineBreak;
        else if (c < 0x20 && c != u'\t')
            shown += char16_t(0x2400 + c);
        else
            shown += c;
    }
    if (!text.empty() && !isEditorLineBreak(text.back()))
        shown += kEditorLineBreak;
    return shown;
}

// Where the editor shows a 1-based line and column.
std::size_t indexOf(std::u16string_view text, std::size_t line, std::size_t column)
{
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size() && line > 1; ++i) {
        if (isEditorLineBreak(text[i])) {
            lineStart = i + 1;
            --line;
        }
    }
    require(line == 1);
    return lineStart + column - 1;
}

bool encodes(std::u16string_view text)
{
    try {
        encodeSection(text);
        return true;
    } catch (const UnmappableCharacter &) {
        return false;
    }
}

void checkEncoding(std::u16string_view text)
{
    try {
        const std::string bytes = encodeSection(text);
        require(decodeSection(bytes).text() == asReloaded(text));
    } catch (const UnmappableCharacter &refused) {
        // The character named is the first one refused.
        const std::size_t at = indexOf(text, refused.line(), refused.column());
        require(at < text.size());
        require(refused.offset() == at);
        const char32_t c = refused.character();
        const char16_t firstUnit = c < 0x10000 ? char16_t(c) : char16_t(0xD800 + ((c - 0x10000) >> 10));
        require(text[at] == firstUnit);
        require(encodes(text.substr(0, at)));
        require(!encodes(text.substr(at, 1)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    checkDecoding(bytes);

    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    checkEncoding(text);
    return 0;
}

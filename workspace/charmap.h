#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "section_format.h"

namespace quellmark {

// Section files hold bytes in Windows-1252; editors hold UTF-16 characters.
// Every byte has exactly one character and maps back to itself. The five
// bytes that Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// become the C1 control characters of the same value, and the C0 control
// bytes other than TAB become their visible control pictures (U+2400 + byte):
// the editor would otherwise hide them, break lines at them or change them.

// Line breaks that may stand in editor text: the editor's own paragraph
// separator, the line separator that Shift+Enter inserts, and LF.
inline constexpr char16_t kEditorLineBreak = u'\n';
constexpr bool isEditorLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\u2029' || c == u'\u2028';
}

char16_t charForByte(unsigned char byte);

// A character that a section file cannot hold, at a 1-based line and column
// of the editor text, and at `offset`, its index in that text. `character`
// is a whole code point.
class UnmappableCharacter : public std::runtime_error
{
public:
    UnmappableCharacter(std::size_t line, std::size_t column, std::size_t offset, char32_t character);
    std::size_t line() const { return m_line; }
    std::size_t column() const { return m_column; }
    std::size_t offset() const { return m_offset; }
    char32_t character() const { return m_character; }

private:
    std::size_t m_line;
    std::size_t m_column;
    std::size_t m_offset;
    char32_t m_character;
};

// A whole section file as editor text: each line followed by
// kEditorLineBreak, so that an editor filled with it holds exactly the lines
// of the file. `lineCount` tells whether any line was appended. The
// characters are written once, straight into storage that nothing filled
// before: a string would zero them first, which costs a third of a decode.
class EditorText
{
public:
    EditorText() = default;
    std::u16string_view text() const { return {m_chars.get(), m_size}; }
    std::size_t lineCount() const { return m_lineCount; }

private:
    friend EditorText decodeSection(std::string_view fileBytes, TextEnd end);

    std::shared_ptr<char16_t[]> m_chars;
    std::size_t m_size = 0;
    std::size_t m_lineCount = 0;
};

EditorText decodeSection(std::string_view fileBytes, TextEnd end = TextEnd::Complete);

// The bytes of the section file for the editor text: every line, as the
// editor splits its text at line breaks, followed by CR LF. A line break at
// the very end starts no further line; an empty text has no lines.
// Throws UnmappableCharacter and then produces nothing.
std::string encodeSection(std::u16string_view editorText);

} // namespace quellmark

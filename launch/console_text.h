#pragma once

#include <string>
#include <string_view>

namespace quellmark {

// A line that a batch file wrote, as a console window would show it. On
// Windows the bytes are in the console's OEM code page. Wine's cmd writes to
// a pipe in Wine's ANSI code page, Windows-1252 in English and Western
// European settings, and so does the compiler when it writes its own text
// through Wine. Every byte gives a character; control characters other than
// TAB show as their control pictures (U+2400 + byte), so that none vanishes.
// A batch file that switches its console to UTF-8 (chcp 65001) writes UTF-8:
// a line that is well-formed UTF-8 and holds a character beyond ASCII is
// read as UTF-8.
std::u16string decodeConsoleLine(std::string_view bytes);

// The line in the console's code page: the system's part of the above.
std::u16string decodeCodePageLine(std::string_view bytes);

// Where to end a piece of a line that goes on past `at` bytes (bytes.size() >
// at): at `at`, or before a UTF-8 character that `at` would cut in two. Only
// the bytes up to and including the one at `at` are looked at, so that the
// answer does not depend on what arrives later.
std::size_t characterSafeCut(std::string_view bytes, std::size_t at);

} // namespace quellmark

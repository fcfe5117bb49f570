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
std::u16string decodeConsoleLine(std::string_view bytes);

} // namespace quellmark

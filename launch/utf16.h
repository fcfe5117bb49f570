#pragma once

#include <string>
#include <string_view>

namespace quellmark {

// Conversions for the system's wide-character calls on Windows. Bytes that
// are not UTF-8 become U+FFFD, which names no file.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

} // namespace quellmark

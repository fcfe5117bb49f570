#pragma once

#include <string>
#include <string_view>

namespace quellmark {

// Text and paths for the system's wide-character calls on Windows. Bytes
// that are not UTF-8 become U+FFFD, which names no file.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The path as the wide-character calls take it. From MAX_PATH characters on
// they need the long-path form, which the system takes literally, so the
// path is made full (no "." or "..", no '/') first.
std::wstring systemPath(std::string_view path);

} // namespace quellmark

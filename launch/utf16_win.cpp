#include "utf16.h"

#include <climits>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX // the C++ library for MinGW defines it already
#define NOMINMAX
#endif
#include <windows.h>

namespace quellmark {

std::wstring toUtf16(std::string_view utf8)
{
    if (utf8.empty() || utf8.size() > std::size_t(INT_MAX))
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring utf16(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), utf16.data(), length);
    return utf16;
}

std::string toUtf8(std::wstring_view utf16)
{
    if (utf16.empty() || utf16.size() > std::size_t(INT_MAX))
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr,
                                             0, nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), utf8.data(), length,
                          nullptr, nullptr);
    return utf8;
}

} // namespace quellmark

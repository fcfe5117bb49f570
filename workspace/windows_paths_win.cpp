#include "windows_paths.h"

#include <climits>

#include "win32_api.h"

namespace quellmark {

namespace {

constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kUncLongPathPrefix = L"\\\\?\\UNC\\";

// The full path, or the path as it is when the system can't make it full:
// the call that uses it then reports why.
std::wstring fullPath(const std::wstring &path)
{
    std::wstring full(path.size() + 1, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

} // namespace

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
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), utf8.data(), length, nullptr,
                          nullptr);
    return utf8;
}

std::wstring systemPath(std::string_view path)
{
    const std::wstring wide = toUtf16(path);
    if (wide.size() < MAX_PATH || wide.starts_with(kLongPathPrefix) || wide.starts_with(kDevicePrefix))
        return wide;
    const std::wstring full = fullPath(wide);
    if (full.starts_with(L"\\\\"))
        return std::wstring(kUncLongPathPrefix) + full.substr(2);
    return std::wstring(kLongPathPrefix) + full;
}

} // namespace quellmark

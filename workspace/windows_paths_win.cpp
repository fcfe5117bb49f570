#include "windows_paths.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "win32_api.h"

namespace quellmark {

namespace {

constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kUncLongPathPrefix = L"\\\\?\\UNC\\";
// The system's own spelling of the long-path form, as links keep it.
constexpr std::wstring_view kObjectPrefix = L"\\??\\";

// The full path, or the path as it is when the system can't make it full:
// the call that uses it then reports why.
std::wstring fullWidePath(const std::wstring &path)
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

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool namesEqualIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return ::CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The end of the name that begins at `from`.
std::size_t nameEnd(std::wstring_view path, std::size_t from)
{
    while (from < path.size() && !isSeparator(path[from]))
        ++from;
    return from;
}

// The length of the lead of `path` that ".." never climbs above: a drive
// ("C:"), a share ("\\server\share") or, after a long-path or device
// prefix, the name that follows it ("\\?\C:", "\\?\Volume{...}"), or
// "\\?\UNC\server\share". 0 for a path without one.
std::size_t rootLength(std::wstring_view path)
{
    const auto shareEnd = [&](std::size_t serverBegins) {
        const std::size_t serverEnds = nameEnd(path, serverBegins);
        return serverEnds == path.size() ? serverEnds : nameEnd(path, serverEnds + 1);
    };
    if (path.starts_with(kLongPathPrefix) || path.starts_with(kDevicePrefix)) {
        const std::size_t end = nameEnd(path, kLongPathPrefix.size());
        const std::wstring_view first = path.substr(kLongPathPrefix.size(), end - kLongPathPrefix.size());
        return namesEqualIgnoringCase(first, L"UNC") && end < path.size() ? shareEnd(end + 1) : end;
    }
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]))
        return shareEnd(2);
    if (path.size() >= 2 && path[1] == L':')
        return 2;
    return 0;
}

// `path` with its "." and ".." taken out and one backslash between names.
std::wstring normalised(std::wstring_view path)
{
    const std::size_t rootEnds = rootLength(path);
    std::vector<std::wstring_view> names;
    for (std::size_t at = rootEnds; at < path.size();) {
        const std::size_t end = nameEnd(path, at);
        const std::wstring_view name = path.substr(at, end - at);
        if (name == L"..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != L".") {
            names.push_back(name);
        }
        at = end + 1;
    }
    std::wstring result(path.substr(0, rootEnds));
    for (const std::wstring_view name : names)
        (result += L'\\') += name;
    if (names.empty() && rootEnds > 0)
        result += L'\\';
    return result;
}

// A path that begins with "\??\", the system's own spelling of the
// long-path prefix, with "\\?\" instead; any other path as it is.
std::wstring spelledWithLongPathPrefix(std::wstring_view path)
{
    std::wstring result(path);
    if (result.starts_with(kObjectPrefix))
        result.replace(0, kObjectPrefix.size(), kLongPathPrefix);
    return result;
}

template<typename Number>
Number littleEndianAt(std::string_view bytes, std::size_t at)
{
    Number value = 0;
    for (std::size_t i = sizeof(Number); i-- > 0;)
        value = Number((value << 8) | static_cast<unsigned char>(bytes[at + i]));
    return value;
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
    const std::wstring full = fullWidePath(wide);
    if (full.starts_with(L"\\\\"))
        return std::wstring(kUncLongPathPrefix) + full.substr(2);
    return std::wstring(kLongPathPrefix) + full;
}

std::wstring fullPath(std::string_view path)
{
    return fullWidePath(toUtf16(path));
}

bool canBeCurrentFolder(std::string_view folder)
{
    return toUtf16(folder).size() <= MAX_PATH - 2;
}

std::string usualSpelling(std::wstring_view path)
{
    const std::wstring full = spelledWithLongPathPrefix(path);
    if (!full.starts_with(kLongPathPrefix))
        return toUtf8(full);
    // The long-path form takes every name literally: one that ends in '.' or
    // ' ' (".." too) would name another file in the usual spelling.
    for (std::size_t at = kLongPathPrefix.size(); at < full.size();) {
        const std::size_t end = nameEnd(full, at);
        if (end > at && (full[end - 1] == L'.' || full[end - 1] == L' '))
            return toUtf8(full);
        at = end + 1;
    }
    const std::wstring_view rest = std::wstring_view(full).substr(kLongPathPrefix.size());
    if (rest.size() > 4 && namesEqualIgnoringCase(rest.substr(0, 3), L"UNC") && rest[3] == L'\\')
        return toUtf8(L"\\\\" + std::wstring(rest.substr(4)));
    if (rest.size() >= 2 && rest[1] == L':')
        return toUtf8(rest);
    return toUtf8(full);
}

std::optional<std::string> symbolicLinkTarget(std::string_view reparseData, std::string_view linkPath)
{
    // REPARSE_DATA_BUFFER: the tag and the length of what follows the
    // header, then for a symbolic link where its two names lie in the path
    // buffer, its flags, and the path buffer.
    constexpr std::uint32_t kSymbolicLinkTag = 0xA000000C;
    constexpr std::uint32_t kRelative = 1;
    constexpr std::size_t kHeaderSize = 8;
    constexpr std::size_t kPathBufferAt = 20;
    if (reparseData.size() < kPathBufferAt || littleEndianAt<std::uint32_t>(reparseData, 0) != kSymbolicLinkTag)
        return std::nullopt;
    const std::size_t dataEnds
        = std::min(reparseData.size(), kHeaderSize + littleEndianAt<std::uint16_t>(reparseData, 4));
    const std::size_t nameAt = kPathBufferAt + littleEndianAt<std::uint16_t>(reparseData, 8);
    const std::size_t nameSize = littleEndianAt<std::uint16_t>(reparseData, 10);
    const bool relative = littleEndianAt<std::uint32_t>(reparseData, 16) & kRelative;
    if (nameSize == 0 || nameSize % sizeof(wchar_t) != 0 || nameAt + nameSize > dataEnds)
        return std::nullopt;
    std::wstring target(nameSize / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), reparseData.data() + nameAt, nameSize);

    if (!relative) {
        const std::wstring full = spelledWithLongPathPrefix(target);
        return full.starts_with(kLongPathPrefix) ? usualSpelling(full) : toUtf8(normalised(full));
    }
    const std::wstring link = spelledWithLongPathPrefix(toUtf16(linkPath));
    std::wstring joined;
    if (isSeparator(target.front())) {
        joined = link.substr(0, rootLength(link)) + target;
    } else {
        std::size_t folderEnds = link.size();
        while (folderEnds > 0 && !isSeparator(link[folderEnds - 1]))
            --folderEnds;
        joined = link.substr(0, folderEnds) + target;
    }
    return usualSpelling(normalised(joined));
}

} // namespace quellmark

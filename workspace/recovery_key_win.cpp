#include "recovery_copies.h"

#include "win32_api.h"

#include "windows_paths.h"

namespace quellmark {

namespace {

// The folder's final path as the system names it, links and substituted
// drives resolved; empty when it cannot be opened.
std::wstring finalPathOf(const std::string &folder)
{
    const HANDLE handle = ::CreateFileW(systemPath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length);
        length = ::GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(handle);
    path.resize(length < path.size() ? length : 0);
    // "\\?\C:\..." and "\\?\UNC\server\..." in their usual spelling.
    if (path.starts_with(LR"(\\?\UNC\)"))
        path.replace(0, 8, LR"(\\)");
    else if (path.starts_with(LR"(\\?\)"))
        path.erase(0, 4);
    return path;
}

} // namespace

std::string missionFolderKey(const std::string &missionFolder)
{
    // Without a final path (a folder that cannot be opened, or Wine, which
    // gives none past MAX_PATH) the full path still takes every spelling
    // that only its separators, "." and ".." tell apart.
    std::wstring path = finalPathOf(missionFolder);
    if (path.empty())
        path = fullPath(missionFolder);
    // Names that differ only in case name one file on Windows; the invariant
    // locale folds them alike whatever the user's language.
    std::wstring folded(path.size(), L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, path.data(), int(path.size()),
                                       folded.data(), int(folded.size()), nullptr, nullptr, 0);
    folded.resize(length > 0 ? std::size_t(length) : 0);
    return toUtf8(length > 0 ? folded : path);
}

} // namespace quellmark

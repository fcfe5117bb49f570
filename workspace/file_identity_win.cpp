#include "file_identity.h"

#include "win32_api.h"

#include "windows_paths.h"

namespace quellmark {

namespace {

std::int64_t ticks(FILETIME time)
{
    return std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace

std::optional<FileIdentity> identifyFile(const std::string &path)
{
    const HANDLE file = ::CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    const bool known = ::GetFileInformationByHandle(file, &info)
        && ::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    ::CloseHandle(file);
    if (!known)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                        (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                        ticks(info.ftLastWriteTime), basic.ChangeTime.QuadPart};
}

std::optional<FileIdentity> glanceAtFile(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!::GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &attributes))
        return std::nullopt;
    // These attributes are the link's own: its target's need the link followed.
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return identifyFile(path);
    FileIdentity identity;
    identity.size = (std::uint64_t(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    identity.modified = ticks(attributes.ftLastWriteTime);
    return identity;
}

bool namesNothing(const std::string &path)
{
    if (::GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool isCrossDeviceFailure(const IoError &error)
{
    return error.code() == ERROR_NOT_SAME_DEVICE;
}

} // namespace quellmark

#include "file_system.h"

#include "win32_api.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <utility>

#include "io_error.h"
#include "windows_paths.h"

namespace quellmark {

namespace {

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t kMaxTransfer = 1u << 30;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kTempNameTries = 100;

// The system's error as the code the user is shown: its own codes for a
// missing file or folder, too many open files and no access mean what the
// user's codes mean; every other one keeps its number.
[[noreturn]] void fail(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
        throw IoError(int(error));
    default:
        throw IoError::system(int(error));
    }
}

[[noreturn]] void failWithLastError()
{
    fail(::GetLastError());
}

class HandleGuard
{
public:
    explicit HandleGuard(HANDLE handle) : m_handle(handle) {}
    ~HandleGuard()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    HandleGuard(const HandleGuard &) = delete;
    HandleGuard &operator=(const HandleGuard &) = delete;

    HANDLE get() const { return m_handle; }
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }
    // Closes now, reporting a failure.
    void close()
    {
        if (!::CloseHandle(release()))
            failWithLastError();
    }

private:
    HANDLE m_handle;
};

HANDLE openFile(const std::wstring &path, DWORD access, DWORD share, DWORD disposition,
                DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    const HANDLE file = ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE)
        failWithLastError();
    return file;
}

// Refuses a folder, a device or a pipe in a file's place.
void requireDiskFile(HANDLE file)
{
    if (::GetFileType(file) != FILE_TYPE_DISK)
        fail(ERROR_ACCESS_DENIED);
}

// The final path of what `path` names, all links followed.
std::string finalPath(const std::wstring &path)
{
    HandleGuard file(openFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(file.get(), resolved.data(),
                                                         DWORD(resolved.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            failWithLastError();
        if (length < resolved.size()) {
            resolved.resize(length);
            break;
        }
        resolved.resize(length);
    }
    file.close();
    return toUtf8(resolved);
}

// Unique among this process's temporary files; the time tells it apart
// from a file that an earlier process of the same id left behind.
std::string uniqueSuffix()
{
    static std::atomic<unsigned> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%lx-%llx-%x", ::GetCurrentProcessId(),
                  ::GetTickCount64(), counter.fetch_add(1));
    return suffix;
}

class WindowsFileSystem final : public FileSystem
{
public:
    void readFile(const std::string &path, std::string &bytes) override
    {
        // Others may read the file meanwhile, but not write it.
        HandleGuard file(openFile(systemPath(path), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
        requireDiskFile(file.get());
        BY_HANDLE_FILE_INFORMATION info;
        if (!::GetFileInformationByHandle(file.get(), &info))
            failWithLastError();
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            fail(ERROR_ACCESS_DENIED);

        const ULONGLONG size = (ULONGLONG(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        std::size_t chunk = std::clamp<ULONGLONG>(size + 1, kReadChunk, kMaxTransfer);
        for (;;) {
            const std::size_t used = bytes.size();
            bytes.resize(used + chunk);
            DWORD got = 0;
            const BOOL ok = ::ReadFile(file.get(), bytes.data() + used, DWORD(chunk), &got, nullptr);
            const DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
            bytes.resize(used + got);
            if (!ok) {
                if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
                    break;
                fail(error);
            }
            if (got == 0)
                break;
            chunk = kReadChunk;
        }
        file.close();
    }

    std::string saveTarget(const std::string &path) override
    {
        std::string target = path;
        std::wstring wide = systemPath(target);
        DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // A missing file in an existing folder is created by the save.
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND)
                return target;
            fail(error);
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            target = finalPath(wide);
            wide = systemPath(target);
            attributes = ::GetFileAttributesW(wide.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                failWithLastError();
        }
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            fail(ERROR_ACCESS_DENIED);
        // Replacing the file needs no right to write it, nor that other
        // programs let it be written; a save must still respect both.
        HandleGuard probe(openFile(wide, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
        requireDiskFile(probe.get());
        probe.close();
        return target;
    }

    Handle createTempBeside(const std::string &target, std::string &tempPath) override
    {
        constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
            | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD targetAttributes = ::GetFileAttributesW(systemPath(target).c_str());
        DWORD attributes = FILE_ATTRIBUTE_NORMAL;
        if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & kKeptAttributes))
            attributes = targetAttributes & kKeptAttributes;

        for (int attempt = 0;; ++attempt) {
            // The suffix keeps the name clear of every section file's name.
            std::string name = target + ".~qm-" + uniqueSuffix();
            // Others may read the file while it is written, nothing more.
            const HANDLE file = ::CreateFileW(systemPath(name).c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ, nullptr, CREATE_NEW, attributes,
                                              nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                tempPath = std::move(name);
                return reinterpret_cast<Handle>(file);
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS || attempt + 1 == kTempNameTries)
                fail(error);
        }
    }

    void write(Handle file, std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const DWORD count = DWORD(std::min(bytes.size(), kMaxTransfer));
            DWORD put = 0;
            if (!::WriteFile(toHandle(file), bytes.data(), count, &put, nullptr))
                failWithLastError();
            bytes.remove_prefix(put);
        }
    }

    void sync(Handle file) override
    {
        if (!::FlushFileBuffers(toHandle(file)))
            failWithLastError();
    }

    void close(Handle file) override
    {
        if (!::CloseHandle(toHandle(file)))
            failWithLastError();
    }

    void replace(const std::string &from, const std::string &to) override
    {
        if (!::MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            failWithLastError();
        }
    }

    void removeQuietly(const std::string &path) noexcept override
    {
        try {
            ::DeleteFileW(systemPath(path).c_str());
        } catch (...) {
            // A path that can't be converted names nothing to remove.
        }
    }

private:
    static HANDLE toHandle(Handle file) { return reinterpret_cast<HANDLE>(file); }
};

} // namespace

FileSystem &nativeFileSystem()
{
    static WindowsFileSystem fs;
    return fs;
}

} // namespace quellmark

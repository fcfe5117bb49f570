#include "file_system.h"

#include "win32_api.h"
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Another program that holds a file open for a moment (a look at it, a virus
// scanner, a backup or sync agent) keeps a save out until it lets go. A save
// waits for that 19 times 50 ms at most, in all: the check for write access
// before it and the replace at its end draw on the same waits.
class HeldFileWaits
{
public:
    // A new save has all its waits.
    void renew() { m_left = kWaits; }
    // Waits once for the holder to let go; false once the save has used up its waits.
    bool waitOnce()
    {
        if (m_left == 0)
            return false;
        --m_left;
        ::Sleep(kWaitMs);
        return true;
    }

private:
    static constexpr int kWaits = 19;
    static constexpr DWORD kWaitMs = 50;
    int m_left = kWaits;
};

// Saves on different threads don't wait for each other's holders.
thread_local HeldFileWaits heldFileWaits;

HANDLE openFile(const std::wstring &path, DWORD access, DWORD share, DWORD disposition,
                DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    const HANDLE file = ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE)
        failWithLastError();
    return file;
}

// Opens an existing file, waiting while another program keeps it from being
// opened so.
HANDLE openHeldFile(const std::wstring &path, DWORD access, DWORD share)
{
    for (;;) {
        const HANDLE file = ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD error = ::GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        if (!held || !heldFileWaits.waitOnce())
            fail(error);
    }
}

// Refuses a folder, a device or a pipe in a file's place.
void requireDiskFile(HANDLE file)
{
    if (::GetFileType(file) != FILE_TYPE_DISK)
        fail(ERROR_ACCESS_DENIED);
}

// Links followed before giving up, as the system does.
constexpr int kMaxLinkHops = 63;

// The end of the links that `path` names, when the file there exists: the
// system follows them itself. None when a link leads nowhere.
std::optional<std::string> existingEndOf(const std::wstring &path)
{
    const HANDLE opened = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        fail(error);
    }
    HandleGuard file(opened);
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
    return usualSpelling(resolved);
}

// The file that the symbolic link `link` names, read from the link itself,
// which works whether that file exists or not. A link of another kind that
// leads nowhere is a missing file.
std::string linkTargetOf(const std::string &link)
{
    HandleGuard file(openFile(systemPath(link), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
    std::string data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
    DWORD got = 0;
    if (!::DeviceIoControl(file.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), DWORD(data.size()),
                           &got, nullptr)) {
        const DWORD error = ::GetLastError();
        fail(error == ERROR_NOT_A_REPARSE_POINT ? ERROR_FILE_NOT_FOUND : error);
    }
    data.resize(got);
    file.close();
    const std::optional<std::string> target = symbolicLinkTarget(data, link);
    if (!target)
        fail(ERROR_FILE_NOT_FOUND);
    return *target;
}

// A temporary file is named after its target, this marker, the id of the
// process that writes it, the time and a count, in hexadecimal:
// "crc.txt.~qm-1a2c-5f3e01-0".
constexpr char kTempMarker[] = ".~qm-";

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

// A new name for a temporary file beside `target`; the suffix keeps it
// clear of every section file's name.
std::string temporaryNameFor(const std::string &target)
{
    return target + kTempMarker + uniqueSuffix();
}

bool isHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
}

// The writer's id from what follows the marker: three runs of hexadecimal
// digits joined by '-', the first one the id. None for any other name.
std::optional<DWORD> writerOf(std::wstring_view suffix)
{
    const std::size_t first = suffix.find(L'-');
    const std::size_t second = first == std::wstring_view::npos ? first : suffix.find(L'-', first + 1);
    if (second == std::wstring_view::npos)
        return std::nullopt;
    const std::wstring_view parts[] = {suffix.substr(0, first), suffix.substr(first + 1, second - first - 1),
                                       suffix.substr(second + 1)};
    for (const std::wstring_view part : parts) {
        if (part.empty() || part.size() > 16 || !std::all_of(part.begin(), part.end(), isHexDigit))
            return std::nullopt;
    }
    if (parts[0].size() > 8)
        return std::nullopt;
    return DWORD(std::wcstoul(std::wstring(parts[0]).c_str(), nullptr, 16));
}

// A process that may not be asked about is one that runs.
bool processIsGone(DWORD id)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD exitCode = STILL_ACTIVE;
    const bool ended = ::GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
}

// The temporary files that saves of `target` left behind when they were
// killed: those whose writers no longer run, and not the file of a save still
// running elsewhere.
std::vector<FileSystem::Leftover> leftoversBeside(const std::string &target)
{
    std::vector<FileSystem::Leftover> leftovers;
    // Made a system path as a whole: the marker and the wildcard may carry a
    // target just short of MAX_PATH beyond it.
    const std::wstring pattern = systemPath(target + kTempMarker + '*');
    WIN32_FIND_DATAW entry;
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return leftovers;
    WIN32_FILE_ATTRIBUTE_DATA targetData;
    const bool targetExists = ::GetFileAttributesExW(systemPath(target).c_str(), GetFileExInfoStandard, &targetData);
    const std::string folderPart = target.substr(0, target.find_last_of("\\/") + 1);
    const std::wstring prefix = toUtf16(target.substr(folderPart.size()) + kTempMarker);
    do {
        const std::wstring_view name(entry.cFileName);
        // The pattern also matches short 8.3 names; only the full name counts.
        if (!name.starts_with(prefix) || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const std::optional<DWORD> writer = writerOf(name.substr(prefix.size()));
        if (!writer || !processIsGone(*writer))
            continue;
        // Written as late as the file or later, as far as the file system's
        // clock tells them apart.
        const bool writtenSince = !targetExists
            || ::CompareFileTime(&entry.ftLastWriteTime, &targetData.ftLastWriteTime) >= 0;
        leftovers.push_back({folderPart + toUtf8(name), writtenSince});
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return leftovers;
}

// Wine's ReplaceFileW is two renames that keep nothing of the replaced
// file, with a moment between them when no file has its name: there the
// move in one step is the sounder replace.
bool systemReplaceKeepsTheFile()
{
    static const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return !wine;
}

// A replace lasts once the volume's log holds it, which flushing the file
// writes. A file that another program keeps from being opened so reaches
// the disk with the log's next write, moments later.
void flushQuietly(const std::wstring &path)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    ::FlushFileBuffers(file);
    ::CloseHandle(file);
}

// The system's replace, in which the new file takes over the old one's
// access list, creation time, attributes and streams. The old file passes
// through a temporary name beside it, so that every failure leaves both
// texts on the disk: ReplaceFileW leaves both files under their own names,
// or the old one under the temporary name, from where it goes back. Should
// even that fail, it stays there, a leftover that later saves weigh as any
// other. Returns 0 or the system's error.
DWORD replaceKeepingTheFile(const std::wstring &replacement, const std::wstring &replaced, const std::string &target)
{
    const std::wstring backup = systemPath(temporaryNameFor(target));
    if (::ReplaceFileW(replaced.c_str(), replacement.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                       nullptr, nullptr)) {
        ::DeleteFileW(backup.c_str());
        flushQuietly(replaced);
        return ERROR_SUCCESS;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        ::MoveFileExW(backup.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH);
    return error;
}

// Reads the file from `offset` to its end, letting others do meanwhile what
// `share` allows.
void readSharing(const std::string &path, std::string &bytes, DWORD share, ULONGLONG offset = 0)
{
    HandleGuard file(openFile(systemPath(path), GENERIC_READ, share, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
    requireDiskFile(file.get());
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file.get(), &info))
        failWithLastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        fail(ERROR_ACCESS_DENIED);

    const ULONGLONG size = (ULONGLONG(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (offset >= size && offset != 0)
        return;
    if (offset != 0) {
        LARGE_INTEGER distance;
        distance.QuadPart = LONGLONG(offset);
        if (!::SetFilePointerEx(file.get(), distance, nullptr, FILE_BEGIN))
            failWithLastError();
    }
    std::size_t chunk = std::clamp<ULONGLONG>(size - offset + 1, kReadChunk, kMaxTransfer);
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

class WindowsFileSystem final : public FileSystem
{
public:
    void readFile(const std::string &path, std::string &bytes) override
    {
        // Others may read the file meanwhile, but not write it.
        readSharing(path, bytes, FILE_SHARE_READ);
    }

    void peekFile(const std::string &path, std::string &bytes) override
    {
        // A look at the file lets other programs write, rename and delete it
        // meanwhile; only a replace of it waits until the read ends.
        readSharing(path, bytes, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    }

    void peekFileFrom(const std::string &path, std::uint64_t offset, std::string &bytes) override
    {
        readSharing(path, bytes, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, offset);
    }

    std::string saveTarget(const std::string &path) override
    {
        heldFileWaits.renew();
        std::string target = path;
        for (int hop = 0;; ++hop) {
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
                const std::optional<std::string> end = existingEndOf(wide);
                if (!end) {
                    // A link to a file that does not exist yet: the save
                    // creates that file, as it would without the link.
                    if (hop == kMaxLinkHops)
                        fail(ERROR_CANT_RESOLVE_FILENAME);
                    target = linkTargetOf(target);
                    continue;
                }
                target = *end;
                wide = systemPath(target);
                attributes = ::GetFileAttributesW(wide.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES)
                    failWithLastError();
            }
            if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
                fail(ERROR_ACCESS_DENIED);
            // Replacing the file needs no right to write it, nor that other
            // programs let it be written; a save must still respect both.
            HandleGuard probe(openHeldFile(wide, GENERIC_WRITE, FILE_SHARE_READ));
            requireDiskFile(probe.get());
            probe.close();
            return target;
        }
    }

    std::vector<Leftover> leftoversOf(const std::string &target) override { return leftoversBeside(target); }

    Handle createTempBeside(const std::string &target, std::string &tempPath) override
    {
        constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
            | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD targetAttributes = ::GetFileAttributesW(systemPath(target).c_str());
        DWORD attributes = FILE_ATTRIBUTE_NORMAL;
        if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & kKeptAttributes))
            attributes = targetAttributes & kKeptAttributes;

        for (int attempt = 0;; ++attempt) {
            std::string name = temporaryNameFor(target);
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

    Handle openToAppend(const std::string &path) override
    {
        // Others may read the file meanwhile, as a look at it does, nothing more.
        HandleGuard file(openFile(systemPath(path), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, OPEN_ALWAYS));
        requireDiskFile(file.get());
        return reinterpret_cast<Handle>(file.release());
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

    // A file that another program holds open may not be replaced until it
    // lets go: the replace waits for that while the save has waits left.
    void replace(const std::string &from, const std::string &to) override
    {
        const std::wstring source = systemPath(from);
        const std::wstring target = systemPath(to);
        if (systemReplaceKeepsTheFile()) {
            for (;;) {
                const DWORD error = replaceKeepingTheFile(source, target, to);
                if (error == ERROR_SUCCESS)
                    return;
                const bool heldOpen = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                    || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
                if (!heldOpen || !heldFileWaits.waitOnce())
                    break;
            }
        }
        // A missing file, a file system or share that the system's replace
        // does not work on, a holder that outlasts the waits: the new file
        // takes the old one's place as a file of its own.
        for (;;) {
            if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return;
            const DWORD error = ::GetLastError();
            const bool heldOpen = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
            if (!heldOpen || !heldFileWaits.waitOnce())
                fail(error);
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

// The data folder is in the user's profile, which others may not read.
FileSystem &privateFileSystem()
{
    return nativeFileSystem();
}

} // namespace quellmark

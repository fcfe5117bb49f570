#include "file_system.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <utility>
#include <vector>

#include "io_error.h"

namespace quellmark {

namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinkHops = 40;

// A temporary file is named after its target, this marker, the id of the
// process that writes it and a unique part: "crc.txt.~qm-4711-a8Xk2Q".
constexpr std::string_view kTempMarker = ".~qm-";
constexpr std::string_view kUniquePart = "XXXXXX";

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    return path.substr(path.find_last_of('/') + 1);
}

bool processIsGone(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Whether time `a` is not before `b`.
bool notBefore(const timespec &a, const timespec &b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// The temporary files that saves of `target` left behind when they were
// killed: those whose writers no longer run, and not the file of a save still
// running elsewhere.
std::vector<FileSystem::Leftover> leftoversBeside(const std::string &target)
{
    std::vector<FileSystem::Leftover> leftovers;
    const std::unique_ptr<DIR, int (*)(DIR *)> folder(::opendir(folderOf(target).c_str()), &::closedir);
    if (!folder)
        return leftovers;
    struct stat targetStat;
    const bool targetExists = ::stat(target.c_str(), &targetStat) == 0;
    const std::string folderPart = target.substr(0, target.find_last_of('/') + 1);
    const std::string prefix = nameOf(target) + std::string(kTempMarker);
    while (const dirent *entry = ::readdir(folder.get())) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix))
            continue;
        const std::string_view rest = name.substr(prefix.size());
        pid_t writer = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
        const std::string_view unique(end, std::size_t(rest.data() + rest.size() - end));
        struct stat st;
        if (error == std::errc() && unique.size() == 1 + kUniquePart.size() && unique.front() == '-'
            && processIsGone(writer)
            && ::fstatat(::dirfd(folder.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode)) {
            // Written as late as the file or later, as far as the file
            // system's clock tells them apart.
            const bool writtenSince = !targetExists || notBefore(st.st_mtim, targetStat.st_mtim);
            leftovers.push_back({folderPart + std::string(name), writtenSince});
        }
    }
    return leftovers;
}

bool isFolder(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The system's error as the code the user is shown.
[[noreturn]] void fail(int error, const std::string &path)
{
    switch (error) {
    case ENOENT:
        throw IoError(isFolder(folderOf(path)) ? io_code::FileNotFound : io_code::PathNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
        throw IoError(io_code::PathNotFound);
    case EMFILE:
    case ENFILE:
        throw IoError(io_code::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        throw IoError(io_code::AccessDenied);
    default:
        throw IoError::system(error);
    }
}

int openFile(const std::string &path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(errno, path);
    return fd;
}

class FdGuard
{
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdGuard(const FdGuard &) = delete;
    FdGuard &operator=(const FdGuard &) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    // Closes now, reporting a failure.
    void close(const std::string &path)
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            fail(errno, path);
    }

private:
    int m_fd;
};

// A new name, or a name replaced, lasts only once its folder is on the disk.
void syncFolder(const std::string &folder)
{
    FdGuard dir(openFile(folder, O_RDONLY | O_DIRECTORY));
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        throw IoError::system(errno);
    dir.close(folder);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Who may use what a backend creates.
enum class Sharing {
    // As the umask says, as every other program does.
    AsUmaskSays,
    // The owner alone, whatever the umask: what the program keeps for the
    // author, old texts and unsaved edits, is for no one else to read.
    OwnerOnly,
};

constexpr mode_t kOwnersFile = 0600;
constexpr mode_t kOwnersFolder = 0700;

bool hasMode(const struct stat &st, mode_t mode)
{
    return (st.st_mode & 07777) == mode;
}

void changeMode(const std::string &path, mode_t mode)
{
    if (::chmod(path.c_str(), mode) != 0)
        fail(errno, path);
}

// Creates the folders of `path` that are missing as the owner's alone, and
// makes the last one theirs alone if it was not: what is kept in it is then
// out of others' reach, even the files an earlier version left readable.
// Folders above it that exist stay as they are.
void createOwnersFolders(const std::string &path)
{
    for (std::size_t end = path.find_first_not_of('/'); end != std::string::npos;
         end = path.find_first_not_of('/', end)) {
        end = path.find('/', end);
        const std::string folder = path.substr(0, end);
        if (::mkdir(folder.c_str(), kOwnersFolder) == 0)
            changeMode(folder, kOwnersFolder);
        else if (errno != EEXIST)
            fail(errno, folder);
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        fail(errno, path);
    if (!S_ISDIR(st.st_mode))
        throw IoError(io_code::PathNotFound);
    if (!hasMode(st, kOwnersFolder))
        changeMode(path, kOwnersFolder);
}

class PosixFileSystem final : public FileSystem
{
public:
    explicit PosixFileSystem(Sharing sharing) : m_sharing(sharing) {}

    void readFile(const std::string &path, std::string &bytes) override { readFrom(path, 0, bytes); }

    void peekFileFrom(const std::string &path, std::uint64_t offset, std::string &bytes) override
    {
        readFrom(path, offset, bytes);
    }

    void readFrom(const std::string &path, std::uint64_t offset, std::string &bytes)
    {
        // Non-blocking, so that a pipe in a section's place can't hang the
        // program; it is refused below.
        FdGuard file(openFile(path, O_RDONLY | O_NONBLOCK));
        struct stat st;
        if (::fstat(file.get(), &st) != 0)
            fail(errno, path);
        if (!S_ISREG(st.st_mode))
            throw IoError(io_code::AccessDenied);
        if (offset != 0 && offset >= std::uint64_t(st.st_size))
            return;
        if (offset != 0 && ::lseek(file.get(), off_t(offset), SEEK_SET) < 0)
            fail(errno, path);

        std::size_t chunk = std::max<std::size_t>(std::size_t(std::uint64_t(st.st_size) - offset) + 1, 64 * 1024);
        for (;;) {
            const std::size_t used = bytes.size();
            bytes.resize(used + chunk);
            const ssize_t got = ::read(file.get(), bytes.data() + used, chunk);
            bytes.resize(used + std::max<ssize_t>(got, 0));
            if (got > 0) {
                chunk = 64 * 1024;
                continue;
            }
            if (got == 0 || errno == EPIPE)
                break;
            if (errno != EINTR)
                fail(errno, path);
        }
        file.close(path);
    }

    std::string saveTarget(const std::string &path) override
    {
        std::string current = path;
        for (int hop = 0; hop < kMaxLinkHops; ++hop) {
            struct stat st;
            if (::lstat(current.c_str(), &st) != 0) {
                if (errno == ENOENT && isFolder(folderOf(current)))
                    return current;
                fail(errno, current);
            }
            if (S_ISLNK(st.st_mode)) {
                current = linkTarget(current, std::size_t(st.st_size));
                continue;
            }
            if (!S_ISREG(st.st_mode))
                throw IoError(io_code::AccessDenied);
            // The rename that replaces the file needs no right on the file
            // itself; a file the user may not write must still be refused.
            FdGuard probe(openFile(current, O_WRONLY | O_NONBLOCK));
            probe.close(current);
            return current;
        }
        throw IoError::system(ELOOP);
    }

    std::vector<Leftover> leftoversOf(const std::string &target) override { return leftoversBeside(target); }

    Handle createTempBeside(const std::string &target, std::string &tempPath) override
    {
        std::string name = target + std::string(kTempMarker) + std::to_string(::getpid()) + '-'
            + std::string(kUniquePart);
        int fd;
        do
            fd = ::mkostemp(name.data(), O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            fail(errno, target);
        tempPath = name;
        FdGuard file(fd);

        struct stat st;
        mode_t mode;
        int error = 0;
        if (m_sharing == Sharing::OwnerOnly) {
            mode = kOwnersFile;
        } else if (::stat(target.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
            if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
                error = keepOwner(fd, st.st_uid, st.st_gid);
        } else {
            mode = 0666 & ~currentUmask();
        }
        // After the owner: a new owner clears the set-user-ID and
        // set-group-ID bits.
        if (error == 0 && ::fchmod(fd, mode) != 0)
            error = errno;
        if (error != 0) {
            removeQuietly(tempPath);
            fail(error, target);
        }
        return file.release();
    }

    Handle openToAppend(const std::string &path) override
    {
        int fd;
        do
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != ENOENT)
            fail(errno, path);
        const bool ownerOnly = m_sharing == Sharing::OwnerOnly;
        FdGuard file(fd >= 0 ? fd : openFile(path, O_WRONLY | O_APPEND | O_CREAT, ownerOnly ? kOwnersFile : 0666));
        if (fd < 0)
            syncFolder(folderOf(path));
        struct stat st;
        if (::fstat(file.get(), &st) != 0)
            fail(errno, path);
        if (!S_ISREG(st.st_mode))
            throw IoError(io_code::AccessDenied);
        // Also a file that an earlier version left readable to others.
        if (ownerOnly && !hasMode(st, kOwnersFile) && ::fchmod(file.get(), kOwnersFile) != 0)
            fail(errno, path);
        return file.release();
    }

    void write(Handle file, std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t put = ::write(int(file), bytes.data(), bytes.size());
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                throw IoError::system(errno);
            }
            bytes.remove_prefix(std::size_t(put));
        }
    }

    void sync(Handle file) override
    {
        if (::fsync(int(file)) != 0)
            throw IoError::system(errno);
    }

    void close(Handle file) override
    {
        if (::close(int(file)) != 0 && errno != EINTR)
            throw IoError::system(errno);
    }

    void replace(const std::string &from, const std::string &to) override
    {
        if (::rename(from.c_str(), to.c_str()) != 0)
            fail(errno, to);
        syncFolder(folderOf(to));
    }

    void createFolders(const std::string &path) override
    {
        if (m_sharing == Sharing::OwnerOnly)
            createOwnersFolders(path);
        else
            FileSystem::createFolders(path);
    }

    void removeQuietly(const std::string &path) noexcept override
    {
        ::unlink(path.c_str());
    }

private:
    // Gives the new file the owner and group of the one it replaces, as far
    // as the system lets this user: a user may save a file of another owner
    // that the folder lets them replace, and keeps at least its group when
    // they belong to it. An owner that this system cannot name (one from
    // outside a user namespace) stays as it is too. Returns 0 or the error.
    static int keepOwner(int fd, uid_t owner, gid_t group)
    {
        const auto refused = [] { return errno == EPERM || errno == EINVAL; };
        if (::fchown(fd, owner, group) == 0)
            return 0;
        if (!refused())
            return errno;
        if (::fchown(fd, uid_t(-1), group) == 0 || refused())
            return 0;
        return errno;
    }

    static std::string linkTarget(const std::string &link, std::size_t sizeHint)
    {
        std::string target(sizeHint + 1, '\0');
        for (;;) {
            const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
            if (length < 0)
                fail(errno, link);
            if (std::size_t(length) < target.size()) {
                target.resize(std::size_t(length));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (!target.empty() && target.front() == '/')
            return target;
        return folderOf(link) + '/' + target;
    }

    const Sharing m_sharing;
};

} // namespace

FileSystem &nativeFileSystem()
{
    static PosixFileSystem fs(Sharing::AsUmaskSays);
    return fs;
}

FileSystem &privateFileSystem()
{
    static PosixFileSystem fs(Sharing::OwnerOnly);
    return fs;
}

} // namespace quellmark

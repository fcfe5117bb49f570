#include "file_identity.h"

#include <cerrno>
#include <sys/stat.h>

namespace quellmark {

namespace {

std::int64_t nanoseconds(const timespec &time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::optional<FileIdentity> identifyFile(const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino),
                        std::uint64_t(st.st_size), nanoseconds(st.st_mtim),
                        nanoseconds(st.st_ctim)};
}

std::optional<FileIdentity> glanceAtFile(const std::string &path)
{
    return identifyFile(path);
}

bool namesNothing(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool isCrossDeviceFailure(const IoError &error)
{
    return error.code() == EXDEV;
}

} // namespace quellmark

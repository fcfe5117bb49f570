#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "io_error.h"

namespace quellmark {

// Which file a path names and which version of it: whatever writes the file
// anew, or replaces it, changes the identity.
struct FileIdentity
{
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    // The time of the last change to the file or its attributes, which
    // tools that keep the modification time still move on.
    std::int64_t changed = 0;

    bool operator==(const FileIdentity &) const = default;
    bool isSameFileAs(const FileIdentity &other) const
    {
        return volume == other.volume && file == other.file;
    }
};

// The identity of the file at `path` (links followed); none when nothing
// is there or it cannot be examined.
std::optional<FileIdentity> identifyFile(const std::string &path);

// As much of the identity as the system tells without opening the file: on
// Windows only its size and time, but for a link, which is followed. An
// open file, however briefly, would keep another program from deleting it
// and creating it again meanwhile.
std::optional<FileIdentity> glanceAtFile(const std::string &path);

// Whether the system says that nothing is at `path`: neither the file nor,
// perhaps, its folder. A path that merely cannot be examined (no access, a
// network drive that does not answer) is not known to name nothing.
bool namesNothing(const std::string &path);

// Whether a rename failed only because it would cross from one file system
// or drive to another.
bool isCrossDeviceFailure(const IoError &error);

} // namespace quellmark

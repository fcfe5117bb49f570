#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quellmark {

// The file operations that reading and saving a section need. Each system
// has one backend; tests wrap it to inject failures. Every operation reports
// failure by throwing IoError with the code the user is shown; paths are UTF-8.
class FileSystem
{
public:
    using Handle = std::intptr_t;

    virtual ~FileSystem() = default;

    // Appends the whole file to `bytes` as it reads. Refuses what is not an
    // ordinary file (a folder, a pipe, a device) with code 5 and never blocks
    // on one. On failure `bytes` keeps what was read before it.
    virtual void readFile(const std::string &path, std::string &bytes) = 0;

    // Reads as readFile does, without keeping other programs from writing,
    // renaming or deleting the file meanwhile. Reads on POSIX systems never
    // keep them out.
    virtual void peekFile(const std::string &path, std::string &bytes) { readFile(path, bytes); }

    // The file a save of `path` must replace: symbolic links followed to their
    // end, so that the link stays and its target gets the text. Refuses with
    // code 5 a target that exists but may not be written (read-only, a folder,
    // not an ordinary file).
    virtual std::string saveTarget(const std::string &path) = 0;

    // Creates an empty, uniquely named file in the folder of `target`, for
    // writing, with the permissions `target` has (when it exists). The name
    // never matches a section file. Returns its handle and sets `tempPath`.
    virtual Handle createTempBeside(const std::string &target, std::string &tempPath) = 0;

    virtual void write(Handle file, std::string_view bytes) = 0;
    // Flushes the file's data to the disk.
    virtual void sync(Handle file) = 0;
    virtual void close(Handle file) = 0;

    // Puts `from` in the place of `to` in one step and makes that durable.
    virtual void replace(const std::string &from, const std::string &to) = 0;

    // Removes a file, ignoring a failure: used only to clean up after one.
    virtual void removeQuietly(const std::string &path) noexcept = 0;
};

// The backend of the system the program runs on.
FileSystem &nativeFileSystem();

// Writes `bytes` as the whole new content of `path` so that the file holds
// either its old or its new content at any moment, even across a crash or a
// full disk; on failure the old file stays and no temporary file is left.
void saveFileSafely(FileSystem &fs, const std::string &path, std::string_view bytes);

} // namespace quellmark

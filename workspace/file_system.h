#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

    // Peeks as peekFile does at what the file holds from `offset` on;
    // nothing when it is shorter.
    virtual void peekFileFrom(const std::string &path, std::uint64_t offset, std::string &bytes);

    // The file a save of `path` must replace: symbolic links followed to their
    // end, so that the link stays and its target gets the text. Refuses with
    // code 5 a target that exists but may not be written (read-only, a folder,
    // not an ordinary file). Begins a save: where other programs can keep a
    // file from being written, it waits a moment for them to let go, and the
    // replace that ends the save waits only for what is left of that moment.
    virtual std::string saveTarget(const std::string &path) = 0;

    // A temporary file that a save of `target` left behind when it was cut
    // short: its writer no longer runs.
    struct Leftover
    {
        std::string path;
        // It was written after `target` was last written, or `target` is
        // missing: it may hold a later text than `target`.
        bool mayHoldLaterText = false;
    };
    // The leftovers of saves of `target`. A save still running elsewhere
    // keeps its own temporary file out of them.
    virtual std::vector<Leftover> leftoversOf(const std::string &target) = 0;

    // Creates an empty, uniquely named file in the folder of `target`, for
    // writing, with the permissions `target` has (when it exists). The name
    // never matches a section file. Returns its handle and sets `tempPath`.
    virtual Handle createTempBeside(const std::string &target, std::string &tempPath) = 0;

    // Opens the file for writing at its end, creating it when it is missing;
    // a new file's name is on the disk before this returns. Readers that
    // peek at the file may read it meanwhile.
    virtual Handle openToAppend(const std::string &path) = 0;

    virtual void write(Handle file, std::string_view bytes) = 0;
    // Flushes the file's data to the disk.
    virtual void sync(Handle file) = 0;
    virtual void close(Handle file) = 0;

    // Puts `from` in the place of `to` in one step and makes that durable.
    virtual void replace(const std::string &from, const std::string &to) = 0;

    // Creates the folder and the folders above it that are missing.
    virtual void createFolders(const std::string &path);

    // Removes a file, ignoring a failure: used only to clean up after one.
    virtual void removeQuietly(const std::string &path) noexcept = 0;
};

// The backend of the system the program runs on.
FileSystem &nativeFileSystem();
// The same backend for what the program keeps for the author in their data
// folder: the files and folders it creates there are the author's alone.
FileSystem &privateFileSystem();

// What a save does with the leftovers of earlier saves of its file.
enum class Leftovers {
    Remove,
    // Those that may hold a later text than the file stay: a replace cut
    // short on a file system that replaces by a delete and a rename can
    // leave the last save only there.
    KeepLaterTexts,
};

// Writes `bytes` as the whole new content of `path` so that the file holds
// either its old or its new content at any moment, even across a crash or a
// full disk; on failure the old file stays and no temporary file is left.
// Removes the leftovers of earlier saves of the file as `leftovers` says,
// and returns the paths of those it kept.
std::vector<std::string> saveFileSafely(FileSystem &fs, const std::string &path, std::string_view bytes,
                                        Leftovers leftovers = Leftovers::Remove);

} // namespace quellmark

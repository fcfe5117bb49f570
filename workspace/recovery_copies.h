#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk_baseline.h"
#include "file_system.h"

namespace quellmark {

// What a copy of a section's unsaved edits says about them.
struct RecoveryCopyInfo
{
    // The mission folder as it was opened, and as its key was made from it.
    std::string missionFolder;
    std::string folderKey;
    std::string fileName;
    // The content of the section's file that the edits began from; none when
    // the section had not read its file.
    std::optional<ContentDigest> startedFrom;
    // Seconds since 1970-01-01 UTC.
    std::int64_t savedAt = 0;
    // The author gave the edits up (quit or opened another mission without
    // saving): the copy waits only for the local history to hold them.
    bool dropped = false;

    bool operator==(const RecoveryCopyInfo &) const = default;
};

struct RecoveryCopy
{
    RecoveryCopyInfo info;
    // The editor's text, every UTF-16 unit of it.
    std::u16string text;
};

// A copy as it is stored: a few header lines, then the editor's text in
// UTF-8 (a lone surrogate in its three-byte form, so that nothing the editor
// holds is lost), then a digest of all that, which tells a whole copy from
// a cut or damaged one.
std::string encodeRecoveryCopy(const RecoveryCopyInfo &info, std::u16string_view text);
// None unless `bytes` are one whole copy.
std::optional<RecoveryCopy> decodeRecoveryCopy(std::string_view bytes);

// The mission folder as one name for it: its canonical path, links
// resolved, and on Windows case-folded, so that every way of writing the
// folder gives the same key. A folder that cannot be resolved is keyed by
// its path as given, on Windows made full.
std::string missionFolderKey(const std::string &missionFolder);

// The folder under `dataFolder` that keeps the copies of the mission folder
// with `folderKey`: the mission folder's name, for people, and a hash of its
// key, so that no two mission folders share one.
std::string recoveryFolderOf(const std::string &dataFolder, const std::string &folderKey);

// Where a copy is kept: enough to remove it later, whichever mission is
// open by then.
struct KeptCopy
{
    std::string recoveryFolder;
    std::size_t section = 0;
    unsigned slot = 0;
};

// A section's copy that is kept under one of its slots.
struct SlottedCopy
{
    unsigned slot = 0;
    RecoveryCopy copy;
};

// The copies of one mission folder's sections, one file per section and
// slot in the recovery folder, each written as safely as a section file is
// saved. A copy that one run leaves for a later start keeps its slot while
// another run keeps its own copy of the same section under another.
class RecoveryCopies
{
public:
    static constexpr unsigned kFirstSlot = 1;

    RecoveryCopies(FileSystem &fs, std::string recoveryFolder);

    const std::string &folder() const { return m_folder; }
    // "<file>.recovery" for the first slot, "<file>.<slot>.recovery" for the others.
    std::string pathOf(std::size_t section, unsigned slot = kFirstSlot) const;

    // Throws IoError; the previous copy stays whole when a write fails.
    void write(std::size_t section, const RecoveryCopyInfo &info, std::u16string_view text,
               unsigned slot = kFirstSlot);
    // The section's copy of the mission with `folderKey`, when one is there
    // and whole; none for a copy that is cut, damaged or another's.
    std::optional<RecoveryCopy> read(std::size_t section, const std::string &folderKey,
                                     unsigned slot = kFirstSlot) const;
    void remove(std::size_t section, unsigned slot = kFirstSlot);

    // The slots of the section that hold a file, whole copy or not, lowest first.
    std::vector<unsigned> slotsOf(std::size_t section) const;
    // The lowest slot of the section that holds no file.
    unsigned freeSlot(std::size_t section) const;
    // The section's whole copy of the mission with `folderKey` that was
    // saved last, of all its slots.
    std::optional<SlottedCopy> newest(std::size_t section, const std::string &folderKey) const;

private:
    FileSystem *m_fs;
    std::string m_folder;
};

} // namespace quellmark

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "charmap.h"
#include "file_identity.h"
#include "file_system.h"

namespace quellmark {

// A digest of a file's bytes: equal bytes give equal digests, and different
// bytes different ones but for a chance too small to matter.
struct ContentDigest
{
    std::uint64_t size = 0;
    std::uint64_t hash = 0;

    bool operator==(const ContentDigest &) const = default;
};

ContentDigest digestOf(std::string_view bytes);

// What a section's file held when the section last read or wrote it, and
// the later content of the file, if any, that the author chose to keep the
// section's edits over. Content is compared, never times: a file touched or
// written again with the same bytes has not changed.
class DiskBaseline
{
public:
    void record(const ContentDigest &loadedOrSaved);
    // The section's read failed: whatever the file holds later, the section
    // has not seen it.
    void recordUnseen();
    void keepEditsOver(const ContentDigest &onDisk);

    bool isKnown() const { return m_known; }
    // The file's content at the section's last read or write; none before
    // one, or after a read that failed.
    const std::optional<ContentDigest> &lastReadOrWritten() const { return m_loaded; }
    // Whether a file with this content holds bytes that the section neither
    // read nor wrote, and that the author did not keep the edits over.
    bool isOutsideChange(const ContentDigest &onDisk) const;

    bool operator==(const DiskBaseline &) const = default;

private:
    bool m_known = false;
    std::optional<ContentDigest> m_loaded;
    std::optional<ContentDigest> m_kept;
};

// One look at a section's file, made away from the window: whether its
// content is news to the section, with the new text when it is.
struct DiskLook
{
    enum class Found {
        Untouched, // the same file as at the last look, not read again
        Same,      // read: what the section knows, or nothing to compare with
        Changed,   // read: bytes the section has not seen
        Moving,    // the file changed while it was looked at, or since the last look
        Missing,   // the system says nothing is there
        Unknown,   // could not be examined now
    };

    Found found = Found::Unknown;
    std::optional<FileIdentity> identity;
    ContentDigest digest;
    EditorText text;
    // When the file is missing: whether its folder is gone too.
    bool folderMissing = false;
};

// Looks at the file at `path` in `folder`. Unless `readAnyway`, a file whose
// identity equals `lastSeen` is Untouched and not read; one whose
// identity differs from both `lastSeen` and `settling` (what the previous
// look saw) is still Moving and is read only once it stands still.
DiskLook lookAtSectionFile(FileSystem &fs, const std::string &folder, const std::string &path,
                           const DiskBaseline &baseline, const std::optional<FileIdentity> &lastSeen,
                           const std::optional<FileIdentity> &settling, bool readAnyway);

} // namespace quellmark

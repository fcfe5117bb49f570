#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "charmap.h"
#include "disk_baseline.h"
#include "io_error.h"
#include "section_file.h"
#include "sections.h"

namespace quellmark {

// A read that failed part-way, with the lines that were read before it.
class SectionReadError : public IoError
{
public:
    SectionReadError(const IoError &error, EditorText linesRead)
        : IoError(error)
        , m_linesRead(std::move(linesRead))
    {
    }
    const EditorText &linesRead() const { return m_linesRead; }

private:
    EditorText m_linesRead;
};

// What the author is told of a leftover that a save of section `index` kept
// (see Workspace::write).
std::string keptLeftoverMessage(std::size_t index, const std::string &leftover);

// The working folder and the five section files bound in it: the text of a
// section crosses between its file and its editor only here.
class Workspace
{
public:
    explicit Workspace(FileSystem &fs = nativeFileSystem());

    // Taken at start-up, and again when another mission folder is opened:
    // the sections' bindings are dropped until bound in the new folder.
    void takeWorkingFolder();
    const std::string &workingFolder() const { return m_workingFolder; }

    // Binds section `index` to its file in the working folder; done once per folder.
    void bind(std::size_t index);
    const SectionFile &file(std::size_t index) const { return m_files[index]; }

    // The section's file as editor text. Throws SectionReadError.
    EditorText read(std::size_t index);
    // The section's file read again, to take the place of the section's
    // text. Throws IoError, and then leaves all that the section knows as it
    // was: the text stays, and with it what it began from.
    EditorText reread(std::size_t index);
    // Throws IoError, or UnmappableCharacter before anything is written.
    // Returns the leftovers of earlier saves of the section that the save
    // kept as they may hold a later text than its file (see
    // SectionFile::write): each one once, the first time a save keeps it.
    std::vector<std::string> write(std::size_t index, std::u16string_view editorText);

    // The author changed the section's text: whatever its file becomes
    // from now on, the section's text is the author's, not the file's. A
    // read, a write or a reload makes the section untouched again.
    void noteEdit(std::size_t index) { setEdited(index, true); }
    bool isEdited(std::size_t index) const { return m_edited[index]; }
    // Whether the section holds edits of the author's to keep: it was
    // edited, and `editorText` is not what it last read or wrote, byte for
    // byte. Edits that were all undone leave none.
    bool holdsOwnEdits(std::size_t index, std::u16string_view editorText) const;

    // `listener` is called after a working folder is taken and whenever a
    // section becomes edited or untouched.
    void addChangeListener(std::function<void()> listener);

    // What a section's file held when read whole by read(), or by reread()
    // with bytes the section had not seen, or what write() put in it.
    enum class Content { Read, Reread, Written };
    // Handed the bytes, which are the observer's to keep: no copy is made.
    using ContentObserver = std::function<void(std::size_t index, Content content, std::string bytes)>;
    void setContentObserver(ContentObserver observer) { m_contentObserver = std::move(observer); }

    // What the section knows of its file's content, from its last read or write.
    const DiskBaseline &baseline(std::size_t index) const { return m_baselines[index]; }
    // The editor took the file's content (`onDisk`) read elsewhere.
    void recordReload(std::size_t index, const ContentDigest &onDisk);
    // Edits restored from a copy began over the file's content
    // `startedFrom` (none when there was no file to read): a save asks before
    // it writes over anything else.
    void editsBeganOver(std::size_t index, const std::optional<ContentDigest> &startedFrom);
    // The author keeps the section's edits over the file's content `onDisk`.
    void keepEditsOver(std::size_t index, const ContentDigest &onDisk);
    // The content of the section's file when writing `editorText` would
    // replace bytes that another program put there since the section last
    // read or wrote it; none when the file holds what would be written, is
    // missing or cannot be read. `editorText` is asked for only when the file
    // did change.
    // Throws IoError when the file is there but cannot be read to the end:
    // a save must not write over what it could not compare.
    std::optional<ContentDigest> outsideChangeToOverwrite(std::size_t index,
                                                          const std::function<std::u16string_view()> &editorText) const;
    // Whether the section's file, read now, holds bytes that the section has
    // not seen; false when it holds what the section knows, is missing or
    // cannot be read.
    bool holdsUnseenContent(std::size_t index) const;

private:
    void setEdited(std::size_t index, bool edited);
    void notifyListeners() const;

    FileSystem *m_fs;
    std::string m_workingFolder;
    std::array<SectionFile, kSectionCount> m_files;
    std::array<DiskBaseline, kSectionCount> m_baselines;
    std::array<bool, kSectionCount> m_edited{};
    std::set<std::string> m_namedLeftovers;
    std::vector<std::function<void()>> m_listeners;
    ContentObserver m_contentObserver;
};

} // namespace quellmark

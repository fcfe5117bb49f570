#include "workspace.h"

#include "working_folder.h"

namespace quellmark {

std::string keptLeftoverMessage(std::size_t index, const std::string &leftover)
{
    const Section &section = kSections[index];
    return "A save of " + std::string(section.name) + " that did not finish left a file that may hold a later text than "
        + std::string(section.fileName) + " had: " + leftover + ". It stays there until " + std::string(section.name)
        + " is saved again";
}

Workspace::Workspace(FileSystem &fs)
    : m_fs(&fs)
    , m_files{SectionFile(fs), SectionFile(fs), SectionFile(fs), SectionFile(fs), SectionFile(fs)}
{
}

void Workspace::takeWorkingFolder()
{
    m_workingFolder = currentWorkingFolder();
    m_files.fill(SectionFile(*m_fs));
    m_baselines.fill(DiskBaseline());
    m_edited.fill(false);
    notifyListeners();
}

void Workspace::bind(std::size_t index)
{
    m_files[index].bind(sectionPath(m_workingFolder, kSections[index]));
}

EditorText Workspace::read(std::size_t index)
{
    // Edits or not, the editor holds what was read, and no more.
    setEdited(index, false);
    std::string bytes;
    try {
        m_files[index].read(bytes);
    } catch (const IoError &error) {
        m_baselines[index].recordUnseen();
        throw SectionReadError(error, decodeSection(bytes, TextEnd::Cut));
    }
    m_baselines[index].record(digestOf(bytes));
    EditorText text = decodeSection(bytes);
    if (m_contentObserver)
        m_contentObserver(index, Content::Read, std::move(bytes));
    return text;
}

EditorText Workspace::reread(std::size_t index)
{
    std::string bytes;
    m_files[index].read(bytes);
    m_edited[index] = false;
    const ContentDigest digest = digestOf(bytes);
    // Another program's bytes, read before its change was looked at: once
    // the baseline is theirs, no look reports them.
    const bool unseen = m_baselines[index].isOutsideChange(digest);
    m_baselines[index].record(digest);
    EditorText text = decodeSection(bytes);
    if (unseen && m_contentObserver)
        m_contentObserver(index, Content::Reread, std::move(bytes));
    return text;
}

std::vector<std::string> Workspace::write(std::size_t index, std::u16string_view editorText)
{
    std::string bytes = encodeSection(editorText);
    std::vector<std::string> kept = m_files[index].write(bytes);
    m_baselines[index].record(digestOf(bytes));
    if (m_contentObserver)
        m_contentObserver(index, Content::Written, std::move(bytes));
    setEdited(index, false);
    // A file system that keeps times in steps of seconds can show a leftover
    // as new as the file that the save just wrote, and keep it again.
    std::erase_if(kept, [this](const std::string &path) { return !m_namedLeftovers.insert(path).second; });
    return kept;
}

void Workspace::recordReload(std::size_t index, const ContentDigest &onDisk)
{
    m_baselines[index].record(onDisk);
    setEdited(index, false);
}

bool Workspace::holdsOwnEdits(std::size_t index, std::u16string_view editorText) const
{
    if (!m_edited[index])
        return false;
    const std::optional<ContentDigest> &last = m_baselines[index].lastReadOrWritten();
    if (!last)
        return true;
    try {
        return digestOf(encodeSection(editorText)) != *last;
    } catch (const UnmappableCharacter &) {
        // No file holds this text.
        return true;
    }
}

void Workspace::addChangeListener(std::function<void()> listener)
{
    m_listeners.push_back(std::move(listener));
}

void Workspace::setEdited(std::size_t index, bool edited)
{
    if (m_edited[index] == edited)
        return;
    m_edited[index] = edited;
    notifyListeners();
}

void Workspace::notifyListeners() const
{
    for (const std::function<void()> &listener : m_listeners)
        listener();
}

void Workspace::editsBeganOver(std::size_t index, const std::optional<ContentDigest> &startedFrom)
{
    if (startedFrom)
        m_baselines[index].record(*startedFrom);
    else
        m_baselines[index].recordUnseen();
}

void Workspace::keepEditsOver(std::size_t index, const ContentDigest &onDisk)
{
    m_baselines[index].keepEditsOver(onDisk);
}

std::optional<ContentDigest> Workspace::outsideChangeToOverwrite(
    std::size_t index, const std::function<std::u16string_view()> &editorText) const
{
    if (!m_baselines[index].isKnown() || !m_files[index].isBound())
        return std::nullopt;
    std::string onDisk;
    try {
        m_files[index].peek(onDisk);
    } catch (const IoError &error) {
        // Nothing there to lose: the save writes the file again. A file that
        // is there but cannot be read may hold anything.
        if (isMissingFile(error))
            return std::nullopt;
        throw;
    }
    const ContentDigest digest = digestOf(onDisk);
    if (!m_baselines[index].isOutsideChange(digest))
        return std::nullopt;
    try {
        if (encodeSection(editorText()) == onDisk)
            return std::nullopt;
    } catch (const UnmappableCharacter &) {
        // The save refuses this text before it writes anything, and says why.
        return std::nullopt;
    }
    return digest;
}

bool Workspace::holdsUnseenContent(std::size_t index) const
{
    if (!m_baselines[index].isKnown() || !m_files[index].isBound())
        return false;
    std::string bytes;
    try {
        m_files[index].peek(bytes);
    } catch (const IoError &) {
        // The save that follows reads the file again, and reports why it cannot.
        return false;
    }
    return m_baselines[index].isOutsideChange(digestOf(bytes));
}

} // namespace quellmark

/*
 * Does the disk work on recovery copies that EditRecovery posts to the writer's thread. Folder,
 * section and slot come with each call, so work queued for an earlier mission still reaches its
 * own folder. A write answers by signal; find returns to a caller that waits.
 */
#include "copy_writer.h"

#include "utf16_text.h"

namespace quellmark {

CopyWriter::CopyWriter(FileSystem &fs)
    : m_fs(fs)
{
}

void CopyWriter::write(const std::string &recoveryFolder, std::size_t section, unsigned slot,
                       const RecoveryCopyInfo &info, const QString &text)
{
    try {
        // Made again each time: whoever tidies the data folder may have removed it.
        m_fs.createFolders(recoveryFolder);
        RecoveryCopies(m_fs, recoveryFolder)
            .write(section, info, viewOf(text),
                   slot);
    } catch (const std::exception &error) {
        // EditRecovery starts no new copy of the section until this signal clears its writing
        // flag, so failures must report too.
        emit written(recoveryFolder, section, false, QString::fromStdString(error.what()));
        return;
    }
    emit written(recoveryFolder, section, true, {});
}

void CopyWriter::remove(const std::string &recoveryFolder, std::size_t section, unsigned slot)
{
    RecoveryCopies(m_fs, recoveryFolder).remove(section, slot);
}

std::array<CopyWriter::Found, kSectionCount> CopyWriter::find(const std::string &recoveryFolder,
                                                              const std::string &folderKey)
{
    const RecoveryCopies copies(m_fs, recoveryFolder);
    std::array<Found, kSectionCount> found;
    // A free slot goes with the newest copy, so that new edits do not overwrite one still on
    // offer.
    for (std::size_t i = 0; i < kSectionCount; ++i)
        found[i] = {copies.newest(i, folderKey), copies.freeSlot(i)};
    return found;
}

} // namespace quellmark

#pragma once

#include <array>
#include <optional>
#include <string>

#include <QObject>

#include "change_tracking.h"
#include "mission_lock.h"
#include "recovery_copies.h"
#include "sections.h"

class QMainWindow;
class QThread;
class QTimer;

namespace quellmark {

class CopyWriter;
class TextSnapshot;
class Workspace;

// Keeps a copy of each section's unsaved edits outside the mission folder,
// so that a crash, a power cut or a forced restart loses at most the last
// seconds of typing, and offers the copies back when the mission is opened
// again. Of the programs that have a mission folder open, only the one that
// holds the folder's lock keeps its copies.
class EditRecovery : public QObject
{
    Q_OBJECT

public:
    EditRecovery(QMainWindow *window, Workspace &workspace, CommandStates &states);
    ~EditRecovery() override;

    // Before a mission folder is entered: when another program has it open,
    // asks whether to open it here too. False when the author cancels.
    bool mayOpen(const QString &folder);
    // Whether the author cancelled at the last mayOpen.
    bool openingRefused() const { return m_refused; }
    // The workspace took its working folder; its sections are about to load.
    void takeWorkingFolder();
    // The sections have loaded: copies left by an earlier run are offered back.
    void offerCopies();
    // The author gives the edits up (quits or opens another mission without
    // saving): each edited section's text is kept as a dropped copy, until
    // the local history holds it (see copyDropped).
    void dropEdits();
    // The program leaves: its copies that hold no dropped edits go.
    void discardCopies();
    // A copy whose text the local history holds now.
    void removeCopy(const KeptCopy &copy);
    // The author leaves at once, past a disk that hangs: a copy still being
    // written is not waited for, and the one it replaces stays.
    void leaveWithoutWaiting() { m_waitForWrites = false; }
    // Where the open mission's copies are kept, and whether this program
    // keeps them: a second window on a mission keeps none.
    const std::string &recoveryFolder() const { return m_recoveryFolder; }
    bool keepsCopies() const { return m_keeps; }

signals:
    // After takeWorkingFolder: recoveryFolder() and keepsCopies() are the new folder's.
    void folderTaken();
    // A copy is about to replace the section's text.
    void aboutToRestore(std::size_t section);
    // Edits the author gave up: dropped now, discarded at the recovery
    // question, or dropped by an earlier run that could not finish keeping
    // them. `copy`, where one is kept, is to be removed once the local
    // history holds the text.
    void copyDropped(std::size_t section, const QString &text, const std::optional<quellmark::KeptCopy> &copy);

private:
    struct SectionCopies
    {
        // The file's content that the edits began from.
        std::optional<ContentDigest> startedFrom;
        bool edited = false;
        bool writing = false;
        // Where this program keeps the section's copy: a slot that no copy
        // left by an earlier run holds. Those copies stay as they are for a
        // later start, unless the author restores or discards them.
        unsigned slot = RecoveryCopies::kFirstSlot;
        // Whether the copy in `slot` is this program's.
        bool written = false;
        // The copy left by an earlier run to offer back.
        std::optional<SlottedCopy> found;
    };

    struct Opening
    {
        std::string folderKey;
        MissionLock lock;
        bool openElsewhere = false;
    };

    void edited(std::size_t section);
    void sectionChanged(std::size_t section);
    void sectionClean(std::size_t section);
    void writeEdited();
    void write(std::size_t section, const QString &text, bool dropped = false);
    bool askToOpenAnyway(const QString &folder, const QString &otherComputer);
    void stopTaking(std::size_t section);
    void written(const std::string &recoveryFolder, std::size_t section, bool ok, const QString &failure);
    void askAboutCopies();
    void restore(std::size_t section);
    void discard(std::size_t section);
    void giveUp(std::size_t section, const SlottedCopy &found);
    void recordDroppedCopies();
    void removeOwnCopy(std::size_t section);
    QString sectionName(std::size_t section) const;

    QMainWindow *m_window;
    Workspace &m_workspace;
    CommandStates &m_states;
    std::string m_dataFolder;
    std::string m_folderKey;
    std::string m_recoveryFolder;
    MissionLock m_lock;
    std::optional<Opening> m_opening;
    // Whether this program keeps the working folder's copies.
    bool m_keeps = false;
    bool m_refused = false;
    bool m_toldOfFailure = false;
    bool m_waitForWrites = true;
    std::array<SectionCopies, kSectionCount> m_sections;
    std::array<TextSnapshot *, kSectionCount> m_snapshots;
    QTimer *m_quiet;
    QTimer *m_longest;
    QThread *m_thread;
    CopyWriter *m_writer;
};

} // namespace quellmark

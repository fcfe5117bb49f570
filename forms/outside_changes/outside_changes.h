#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>
#include <optional>

#include <QObject>

#include "change_tracking.h"
#include "disk_baseline.h"
#include "sections.h"

class QMainWindow;
class QTabWidget;
class QThread;
class QTimer;
class SectionEditor;

namespace quellmark {

class FileLooks;
class OutsideChangeNotice;
class Workspace;
struct LookResult;

// Sees what other programs do to the section files while the mission is
// open. A section the author has not edited takes whatever its file becomes
// at once; a section with the author's edits keeps them, under a notice that
// offers the file's text. A deleted file leaves the section's text marked to
// be saved again, until the file is back. Saves ask before they write over
// another program's changes to edited sections.
class OutsideChanges : public QObject
{
    Q_OBJECT

public:
    OutsideChanges(QMainWindow *window, Workspace &workspace, CommandStates &states);
    ~OutsideChanges() override;

    // The workspace took a working folder: its files are watched from now on.
    void watchWorkingFolder();
    // Whether the section, or all of them, may be saved: true unless a file
    // to be written holds changes from another program that the author then
    // chooses not to overwrite.
    bool mayOverwrite(std::size_t section);
    bool mayOverwriteAll();
    // Whether the section's own notice is up: another program changed or
    // deleted its file, and the author has not answered or dismissed it.
    bool noticeShown(std::size_t section) const;

signals:
    void noticeShownChanged(std::size_t section);
    // Another program's text of the section's file was read, whether the
    // section takes it or a notice offers it.
    void fileTextRead(std::size_t section, const quellmark::EditorText &text);
    // The author chose the notice's Reload: the file's text is about to
    // replace the edits.
    void aboutToReload(std::size_t section);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Watch
    {
        QTimer *timer = nullptr;
        OutsideChangeNotice *notice = nullptr;
        std::optional<FileIdentity> lastSeen;
        std::optional<FileIdentity> settling;
        bool readAnyway = false;
        bool looking = false;
        bool askedWhileLooking = false;
        bool missingOnce = false;
        // The file went: the section is marked changed, so that Save writes
        // it again, and a notice says why.
        bool missingMarked = false;
        // It went with the whole folder, under the folder's notice.
        bool missingWithFolder = false;
        // The file's text the notice offers.
        DiskLook offered;
    };

    enum class Wait { Now, Settle, Recheck };

    void request(std::size_t section, Wait wait, bool readAnyway = false);
    void requestAll(Wait wait);
    void send(std::size_t section);
    void take(const LookResult &result);
    void takeChange(std::size_t section, const DiskLook &look);
    void takeFileText(std::size_t section, const DiskLook &look);
    void takePendingChange(std::size_t section);
    void takeMissing(std::size_t section, bool folderMissing);
    void fileIsBack(std::size_t section);
    void sectionClean(std::size_t section);
    bool allChangedApartFrom(std::size_t section) const;
    void keepEdits(std::size_t section);
    void compareOffered(std::size_t section);
    void hideNotices(std::size_t section);
    void sectionNoticed(const QString &path);
    OutsideChangeNotice *noticeOf(std::size_t section);
    OutsideChangeNotice *folderNotice();
    QString fileNameOf(std::size_t section) const;
    QString editorText(std::size_t section) const;
    // Edits undone to the text last read or saved are none to keep.
    bool holdsOwnEdits(std::size_t section) const;
    bool mayOverwrite(const std::vector<std::size_t> &sections);
    bool askToOverwrite(const std::vector<std::pair<std::size_t, ContentDigest>> &changed);

    QMainWindow *m_window;
    Workspace &m_workspace;
    CommandStates &m_states;
    QTabWidget *m_pages;
    std::array<SectionEditor *, kSectionCount> m_editors{};
    std::array<Watch, kSectionCount> m_watches;
    OutsideChangeNotice *m_folderNotice = nullptr;
    QTimer *m_poll;
    QThread *m_thread;
    FileLooks *m_looks;
    // Looks at an earlier working folder report too late to count.
    std::uint64_t m_folderEpoch = 0;
    // Whether the All row would be changed without the marks that missing
    // files set: a text change sets it, and it goes when All is clean.
    bool m_allChangedByText = false;
};

} // namespace quellmark

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "local_history.h"
#include "versions_reader.h"

class QComboBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QTableView;
class SectionEditor;

namespace quellmark {

class EditorTextWatch;
class HistoryAccess;
class HistoryModel;
class Workspace;

// The local history of the open mission, in a window of its own beside the
// main window: every version kept, newest first, of all sections or of one.
// A version compares with the editor's text of its section, two versions of
// one section with each other; a version goes back into its section's editor
// as an edit that Undo takes back; and the editors' texts compare with what
// the last compile that ended well compiled.
//
// The list is read again whenever the window is shown or comes to front, so
// that it holds what was kept meanwhile, and never the versions of a mission
// folder that is no longer open. It is read beside the window's thread, and
// never waits for the history's own thread to write. What the line above the buttons says of the editors' texts follows
// the editors as the author edits on.
class LocalHistoryWindow : public QWidget
{
    Q_OBJECT

public:
    LocalHistoryWindow(QMainWindow *mainWindow, const Workspace &workspace, HistoryAccess &access);
    ~LocalHistoryWindow() override;

    // Shows the window, beside the main window the first time, or brings it
    // to front, with the history as it is now.
    void present();

    HistoryModel *model() const { return m_model; }
    QTableView *list() const { return m_list; }
    // Whether the list waits for the history to be read.
    bool isReading() const { return m_reader->isReading(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void readHistory();
    void takeRead(const VersionsReader::Read &read);
    void reportLater(const std::optional<HistoryProblem> &problem);
    // False, with the list read again, when another mission folder was
    // opened since the list was read: its rows are no longer the mission's.
    bool historyIsCurrent();
    int columnWidthFor(const QString &widest) const;
    void fitTimeColumn();
    void updateTitle();
    void updateButtons();
    void showSection(int choice);
    std::vector<HistoryVersion> selectedVersions() const;
    void select(const std::vector<std::uint64_t> &numbers);

    void compareSelected();
    void restoreSelected();
    void compareWithLastGoodCompile();

    // Throws when the version's text cannot be read.
    QString textOf(const HistoryVersion &version);
    SectionEditor *editorOf(std::size_t section) const;
    // Stops following the editors.
    void say(const QString &text);
    // A line that `status` makes again whenever a watched editor comes to
    // hold its text, or no longer does.
    void follow(std::function<QString()> status);
    void showFollowedStatus();

    QMainWindow *m_mainWindow;
    const Workspace &m_workspace;
    HistoryAccess &m_access;
    std::shared_ptr<LocalHistory> m_history;
    HistoryModel *m_model;
    QComboBox *m_sections;
    QTableView *m_list;
    QLabel *m_status;
    QPushButton *m_compare;
    QPushButton *m_restore;
    QPushButton *m_sinceGoodCompile;
    bool m_placed = false;
    // The Compare windows that the last look at the changes since the last
    // good compile opened: the next look takes their place.
    std::vector<QPointer<QWidget>> m_sinceCompileWindows;
    std::optional<bool> m_timeShowsDates;
    VersionsReader *m_reader;
    // The line says that no mission folder is open, or no version kept.
    bool m_statusTellsState = false;
    EditorTextWatch *m_editorTexts;
    std::function<QString()> m_followedStatus;
};

} // namespace quellmark

#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "history_access.h"
#include "local_history.h"
#include "sections.h"
#include "workspace.h"

class QMainWindow;
class QThread;
class QTimer;

namespace quellmark {

class CompileCommand;
class CompileRun;
class EditRecovery;
class OutsideChanges;

// Does the history's work on a thread of its own: the records, their
// retries and the pruning, so that neither typing nor a save ever waits
// for them. Lives on that thread: it is called through queued calls.
class HistoryWriter : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<std::optional<HistoryProblem>(LocalHistory &)>;

    HistoryWriter();

    // The history that retries and pruning go to from now on.
    void use(const std::shared_ptr<LocalHistory> &history, const HistoryRetention &retention);
    void run(const std::shared_ptr<LocalHistory> &history, const Job &job);

signals:
    void problem(const QString &message);

private:
    void tell(const std::optional<HistoryProblem> &problem);
    void retry();
    void prune();

    std::shared_ptr<LocalHistory> m_history;
    HistoryRetention m_retention;
    QTimer *m_retry;
    QTimer *m_prune;
};

// Keeps the open mission's local history: every version of a section that
// the window sees (loaded, saved, changed on disk, or about to be replaced
// or dropped) and what each compile compiled, in the user's data folder
// beside the recovery copies. A second window on a mission reads the
// history and writes none.
class SectionHistory : public QObject, public HistoryAccess
{
    Q_OBJECT

public:
    SectionHistory(QMainWindow *window, Workspace &workspace, EditRecovery &recovery, OutsideChanges &outsideChanges,
                   CompileCommand &compile);
    ~SectionHistory() override;

    std::shared_ptr<LocalHistory> history() const override { return m_history; }
    void keepEditorText(std::size_t section, HistoryEvent event, const QString &text) override;

    // Keeps the editor's text of the section under `event` when it holds
    // the author's edits; otherwise the history has that text already.
    void keepEdits(std::size_t section, HistoryEvent event);
    void keepAllEdits(HistoryEvent event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Loaded
    {
        std::size_t section;
        std::string bytes;
    };

    void takeRecoveryFolder();
    void contentSeen(std::size_t section, Workspace::Content content, std::string bytes);
    void handOverLoaded();
    void run(HistoryWriter::Job job);
    void compileStarted(const std::shared_ptr<CompileRun> &compile);
    void checkCompile();
    QString editorText(std::size_t section) const;
    static HistoryRetention retentionFromSettings(QMainWindow *window);

    QMainWindow *m_window;
    Workspace &m_workspace;
    EditRecovery &m_recovery;
    HistoryRetention m_retention;
    std::string m_folder;
    std::shared_ptr<LocalHistory> m_history;
    // Read at a load, written once the window has shown its first frame.
    std::vector<Loaded> m_loaded;
    bool m_shown = false;
    std::shared_ptr<CompileRun> m_compile;
    // The files' bytes as the compile started, read beside the window's thread.
    using CompiledFiles = std::array<std::optional<std::string>, kSectionCount>;
    std::shared_future<CompiledFiles> m_compiledFiles;
    std::shared_ptr<LocalHistory> m_compileHistory;
    QTimer *m_compileEnd;
    QThread *m_thread;
    HistoryWriter *m_writer;
};

} // namespace quellmark

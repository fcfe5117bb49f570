#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "history_access.h"
#include "local_history.h"
#include "recovery_copies.h"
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
// for them. Lives on that thread; records are added from the window's.
class HistoryWriter : public QObject
{
    Q_OBJECT

public:
    using Record = std::function<std::optional<HistoryProblem>(LocalHistory &)>;
    // What the author drops is kept before anything else: leaving waits
    // for it, and the copies of those edits go only once it is kept.
    enum class Urgency { InTurn, First };
    struct Job
    {
        std::shared_ptr<LocalHistory> history;
        Record record;
        Urgency urgency = Urgency::InTurn;
        // The bytes the record writes, for the wait before leaving.
        std::uint64_t bytes = 0;
        // Called on the writer's thread once the history holds the text.
        std::function<void()> held;
    };

    HistoryWriter();

    // The history that retries and pruning go to from now on.
    void use(const std::shared_ptr<LocalHistory> &history, const HistoryRetention &retention);
    // From any thread.
    void add(Job job);
    // What is still to be written: the records asked for, and what the
    // history holds in memory for a write that failed.
    std::uint64_t bytesLeft() const;
    bool isIdle() const;
    // The program leaves without waiting: nothing more is written, and the
    // file in hand is finished or removed.
    void abandon();
    bool isAbandoned() const;

signals:
    void problem(const QString &message);
    // A record was written, or given up.
    void progressed();

private:
    void runNext();
    void tell(const std::optional<HistoryProblem> &problem);
    void retry();
    void prune();

    std::shared_ptr<LocalHistory> current() const;

    // Guards the members up to m_abandoned: records are added, counted and
    // abandoned from the window's thread.
    mutable std::mutex m_mutex;
    std::deque<Job> m_jobs;
    std::uint64_t m_queuedBytes = 0;
    // The history of the record being written, if any.
    std::shared_ptr<LocalHistory> m_inHand;
    // The history that retries and pruning go to.
    std::shared_ptr<LocalHistory> m_current;
    bool m_abandoned = false;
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

    // The file system that the histories of windows made from now on are
    // written through: the system's own, or a test's stand-in.
    static void setFileSystem(FileSystem &fs);

    std::shared_ptr<LocalHistory> history() const override { return m_history; }
    void keepEditorText(std::size_t section, HistoryEvent event, const QString &text) override;

    // Keeps the editor's text of the section under `event` when it holds
    // the author's edits; otherwise the history has that text already.
    void keepEdits(std::size_t section, HistoryEvent event);

    // Before the program leaves: waits until the history holds all it was
    // given, however slow the disk. After a second a window says how much
    // is left and lets the author leave at once, which leaves the copies of
    // dropped edits in place for the next start.
    void finishBeforeLeaving();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A loaded text: its bytes, or, past the bytes held for the history,
    // where its thread reads them again.
    struct Loaded
    {
        std::size_t section;
        std::optional<std::string> bytes;
        SectionFile file;
        ContentDigest digest;
    };

    void takeRecoveryFolder();
    void contentSeen(std::size_t section, Workspace::Content content, std::string bytes);
    void waitForWriter();
    void handOverLoaded();
    static std::optional<HistoryProblem> recordLoaded(LocalHistory &history, Loaded &loaded);
    void keepDroppedCopy(std::size_t section, const QString &text, const std::optional<KeptCopy> &copy);
    void run(HistoryWriter::Record record, std::uint64_t bytes,
             HistoryWriter::Urgency urgency = HistoryWriter::Urgency::InTurn, std::function<void()> held = {});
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
    std::uint64_t m_loadedBytesHeld = 0;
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

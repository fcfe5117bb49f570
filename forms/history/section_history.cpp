#include "section_history.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include "compile.h"
#include "compile_command.h"
#include "edit_recovery.h"
#include "error_display.h"
#include "latin1.h"
#include "leaving_window.h"
#include "outside_changes.h"
#include "user_settings.h"
#include "utf16_text.h"

namespace quellmark {

namespace {

// In the settings file, so that an author can see and change it.
const QString kSizeLimitKey = QStringLiteral("localHistory/sizeLimitMegabytes");
constexpr std::uint64_t kMegabyte = 1024 * 1024;

// A history that could not be written is tried again this often.
constexpr int kRetryMs = 30000;
// Pruning waits for a pause in the records.
constexpr int kPruneAfterMs = 10000;
// How often the end of a running compile is looked for.
constexpr int kCompileEndPollMs = 250;
// Leaving says how much is left once it has waited this long.
constexpr int kLeavingWindowAfterMs = 1000;
// How long leaving at once waits for the history's file in hand.
constexpr int kAbandonedWaitMs = 10000;
// The loaded texts' bytes held for the history, at most; past that its
// thread reads the files again.
constexpr std::uint64_t kLoadedBytesHeld = 8 * kMegabyte;

FileSystem *s_fileSystem = &privateFileSystem();

} // namespace

HistoryWriter::HistoryWriter()
    : m_retry(new QTimer(this))
    , m_prune(new QTimer(this))
{
    m_retry->setInterval(kRetryMs);
    m_prune->setSingleShot(true);
    m_prune->setInterval(kPruneAfterMs);
    connect(m_retry, &QTimer::timeout, this, &HistoryWriter::retry);
    connect(m_prune, &QTimer::timeout, this, &HistoryWriter::prune);
}

void HistoryWriter::use(const std::shared_ptr<LocalHistory> &history, const HistoryRetention &retention)
{
    std::shared_ptr<LocalHistory> last = current();
    // What the last mission's history still waits for gets one more try.
    if (last && last != history)
        tell(last->retry());
    {
        const std::lock_guard lock(m_mutex);
        m_current = history;
    }
    m_retention = retention;
    history->useRetention(retention);
    m_prune->start();
}

std::shared_ptr<LocalHistory> HistoryWriter::current() const
{
    const std::lock_guard lock(m_mutex);
    return m_current;
}

// The texts the author drops go ahead of all others, in the order dropped.
void HistoryWriter::add(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_abandoned)
            return;
        m_queuedBytes += job.bytes;
        auto at = m_jobs.end();
        if (job.urgency == Urgency::First)
            at = std::find_if(m_jobs.begin(), m_jobs.end(),
                              [](const Job &queued) { return queued.urgency != Urgency::First; });
        m_jobs.insert(at, std::move(job));
    }
    QMetaObject::invokeMethod(this, &HistoryWriter::runNext);
}

// One record per call: each add() asks for one.
void HistoryWriter::runNext()
{
    Job job;
    {
        const std::lock_guard lock(m_mutex);
        if (m_jobs.empty())
            return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_inHand = job.history;
    }
    const std::optional<HistoryProblem> problem = job.record(*job.history);
    const bool held = !(problem && problem->kind == HistoryProblem::Kind::NotWritten)
        && job.history->waitingBytes() == 0;
    tell(problem);
    if (job.history == current() && !m_prune->isActive())
        m_prune->start();
    {
        // Once abandoned, the window that asked may be gone.
        const std::lock_guard lock(m_mutex);
        if (held && job.held && !m_abandoned)
            job.held();
        m_queuedBytes -= job.bytes;
        m_inHand.reset();
    }
    emit progressed();
}

std::uint64_t HistoryWriter::bytesLeft() const
{
    const std::lock_guard lock(m_mutex);
    return m_queuedBytes + (m_current ? m_current->waitingBytes() : 0);
}

bool HistoryWriter::isAbandoned() const
{
    const std::lock_guard lock(m_mutex);
    return m_abandoned;
}

bool HistoryWriter::isIdle() const
{
    const std::lock_guard lock(m_mutex);
    return m_jobs.empty() && !m_inHand && (!m_current || m_current->waitingBytes() == 0);
}

void HistoryWriter::abandon()
{
    const std::lock_guard lock(m_mutex);
    m_abandoned = true;
    for (const Job &job : m_jobs) {
        m_queuedBytes -= job.bytes;
        job.history->abandon();
    }
    m_jobs.clear();
    for (const std::shared_ptr<LocalHistory> &history : {m_current, m_inHand}) {
        if (history)
            history->abandon();
    }
}

// The history tells each kind of problem once; a history that could not be
// written is tried again from then on, which costs nothing once it has
// nothing waiting.
void HistoryWriter::tell(const std::optional<HistoryProblem> &problem)
{
    if (!problem)
        return;
    if (problem->kind == HistoryProblem::Kind::NotWritten && !m_retry->isActive())
        m_retry->start();
    emit this->problem(QString::fromStdString(problem->message));
}

void HistoryWriter::retry()
{
    if (const std::shared_ptr<LocalHistory> history = current())
        tell(history->retry());
    emit progressed();
}

void HistoryWriter::prune()
{
    if (const std::shared_ptr<LocalHistory> history = current())
        tell(history->prune(m_retention));
}

void SectionHistory::setFileSystem(FileSystem &fs)
{
    s_fileSystem = &fs;
}

SectionHistory::SectionHistory(QMainWindow *window, Workspace &workspace, EditRecovery &recovery,
                               OutsideChanges &outsideChanges, CompileCommand &compile)
    : QObject(window)
    , m_window(window)
    , m_workspace(workspace)
    , m_recovery(recovery)
    , m_retention(retentionFromSettings(window))
    , m_compileEnd(new QTimer(this))
    , m_thread(new QThread)
    , m_writer(new HistoryWriter)
{
    m_workspace.setContentObserver([this](std::size_t section, Workspace::Content content, std::string bytes) {
        contentSeen(section, content, std::move(bytes));
    });
    connect(&recovery, &EditRecovery::folderTaken, this, &SectionHistory::takeRecoveryFolder);
    connect(&recovery, &EditRecovery::aboutToRestore, this, [this](std::size_t section) {
        keepEditorText(section, HistoryEvent::BeforeRestore, editorText(section));
    });
    connect(&recovery, &EditRecovery::copyDropped, this, &SectionHistory::keepDroppedCopy);
    connect(&outsideChanges, &OutsideChanges::fileTextRead, this,
            [this](std::size_t section, const EditorText &text) {
                // The text is shared, not copied: the section keeps it too.
                run([section, text](LocalHistory &history) {
                    return history.record(section, HistoryEvent::ChangedOnDisk, text.text());
                }, text.text().size() * sizeof(char16_t));
            });
    connect(&outsideChanges, &OutsideChanges::aboutToReload, this, [this](std::size_t section) {
        keepEditorText(section, HistoryEvent::BeforeReload, editorText(section));
    });
    connect(&compile, &CompileCommand::started, this, &SectionHistory::compileStarted);
    connect(m_compileEnd, &QTimer::timeout, this, &SectionHistory::checkCompile);
    window->installEventFilter(this);

    m_writer->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    connect(m_writer, &HistoryWriter::problem, this, [this](const QString &message) {
        showErrorBox(m_window, message);
    });
    m_thread->start(QThread::LowPriority);
}

// What was asked is written before the writer's thread ends, unless the
// author chose to leave at once: the history's file in hand is removed
// then, and a disk that hangs does not hold up leaving.
SectionHistory::~SectionHistory()
{
    handOverLoaded();
    checkCompile();
    QThread *thread = m_thread;
    // Asked first: once its thread quits, the writer is deleted.
    const bool abandoned = m_writer->isAbandoned();
    QMetaObject::invokeMethod(m_writer, [thread] { thread->quit(); });
    // Abandoned, its file in hand goes as soon as its flush returns, which
    // on Windows, where an open file cannot be removed, is awaited a while.
    thread->wait(abandoned ? QDeadlineTimer(kAbandonedWaitMs) : QDeadlineTimer(QDeadlineTimer::Forever));
}

void SectionHistory::finishBeforeLeaving()
{
    handOverLoaded();
    checkCompile();
    waitForWriter();
    // The copies whose texts the history holds by now go before the program does.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void SectionHistory::waitForWriter()
{
    if (m_writer->isIdle())
        return;
    QEventLoop wait;
    connect(m_writer, &HistoryWriter::progressed, &wait, [this, &wait] {
        if (m_writer->isIdle())
            wait.quit();
    });
    QTimer::singleShot(kLeavingWindowAfterMs, &wait, &QEventLoop::quit);
    // The window that is closing takes no more edits meanwhile.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    LeavingWindow leaving(m_window, [writer = m_writer] { return writer->bytesLeft(); });
    connect(m_writer, &HistoryWriter::progressed, &leaving, [this, &leaving] {
        if (m_writer->isIdle())
            leaving.accept();
    });
    // Done before the window listened, it would wait for nothing.
    if (m_writer->isIdle())
        return;
    if (leaving.exec() == QDialog::Rejected) {
        m_writer->abandon();
        m_recovery.leaveWithoutWaiting();
    }
}

void SectionHistory::keepEditorText(std::size_t section, HistoryEvent event, const QString &text)
{
    // The text is shared with the other thread, which only reads it.
    run([section, event, text](LocalHistory &history) { return history.record(section, event, viewOf(text)); },
        std::uint64_t(text.size()) * sizeof(QChar), HistoryWriter::Urgency::First);
}

void SectionHistory::keepEdits(std::size_t section, HistoryEvent event)
{
    if (m_workspace.isEdited(section))
        keepEditorText(section, event, editorText(section));
}

// The copy goes once the history holds its text: until then it is the
// only place the text is kept.
void SectionHistory::keepDroppedCopy(std::size_t section, const QString &text, const std::optional<KeptCopy> &copy)
{
    std::function<void()> held;
    if (copy)
        held = [this, copy = *copy] {
            QMetaObject::invokeMethod(this, [this, copy] { m_recovery.removeCopy(copy); });
        };
    run([section, text](LocalHistory &history) {
        return history.record(section, HistoryEvent::NotSaved, viewOf(text));
    }, std::uint64_t(text.size()) * sizeof(QChar), HistoryWriter::Urgency::First, std::move(held));
}

// The loaded texts wait for the window's first frame, so that writing them
// never delays it.
bool SectionHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_shown && (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)) {
        m_shown = true;
        m_window->removeEventFilter(this);
        QTimer::singleShot(0, this, &SectionHistory::handOverLoaded);
    }
    return QObject::eventFilter(watched, event);
}

// Another mission folder, or the same one opened again: a second window on
// a mission gets a history that only reads.
void SectionHistory::takeRecoveryFolder()
{
    const std::string folder = historyFolderOf(m_recovery.recoveryFolder());
    const auto access = m_recovery.keepsCopies() ? LocalHistory::Access::ReadWrite : LocalHistory::Access::ReadOnly;
    if (m_history && folder == m_folder && (access == LocalHistory::Access::ReadOnly) == m_history->isReadOnly())
        return;
    // The last mission's loaded texts are its own.
    handOverLoaded();
    m_folder = folder;
    m_history = std::make_shared<LocalHistory>(*s_fileSystem, folder, access);
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, history = m_history, retention = m_retention] {
        writer->use(history, retention);
    });
    m_writer->add(
        {m_history, [](LocalHistory &opened) { return opened.load(); }, HistoryWriter::Urgency::InTurn, 0, {}});
}

void SectionHistory::contentSeen(std::size_t section, Workspace::Content content, std::string bytes)
{
    if (!m_history || m_history->isReadOnly())
        return;
    const std::uint64_t size = bytes.size();
    if (content == Workspace::Content::Read) {
        if (m_loaded.empty() && m_shown)
            QTimer::singleShot(0, this, &SectionHistory::handOverLoaded);
        Loaded loaded{section, {}, m_workspace.file(section), *m_workspace.baseline(section).lastReadOrWritten()};
        // Past the bound, the history's thread reads the file again: the
        // window's memory does not grow with the sections for the history.
        if (m_loadedBytesHeld + size <= kLoadedBytesHeld) {
            m_loadedBytesHeld += size;
            loaded.bytes = std::move(bytes);
        }
        m_loaded.push_back(std::move(loaded));
        return;
    }
    const HistoryEvent event = content == Workspace::Content::Written ? HistoryEvent::Saved
                                                                      : HistoryEvent::ChangedOnDisk;
    auto text = std::make_shared<const std::string>(std::move(bytes));
    run([section, event, text](LocalHistory &history) { return history.record(section, event, *text); }, size);
}

void SectionHistory::handOverLoaded()
{
    for (Loaded &loaded : m_loaded) {
        const std::uint64_t size = loaded.digest.size;
        auto held = std::make_shared<Loaded>(std::move(loaded));
        m_writer->add({m_history, [held](LocalHistory &history) { return recordLoaded(history, *held); },
                       HistoryWriter::Urgency::InTurn, size, {}});
    }
    m_loaded.clear();
    m_loadedBytesHeld = 0;
}

// A text that was not held is read again; a file that no longer holds it
// was changed by another program, whose text is recorded once it is read.
std::optional<HistoryProblem> SectionHistory::recordLoaded(LocalHistory &history, Loaded &loaded)
{
    if (!loaded.bytes) {
        std::string bytes;
        try {
            loaded.file.peek(bytes);
        } catch (const IoError &) {
            return std::nullopt;
        }
        if (digestOf(bytes) != loaded.digest)
            return std::nullopt;
        loaded.bytes = std::move(bytes);
    }
    return history.record(loaded.section, HistoryEvent::Loaded, *loaded.bytes);
}

// In the order asked, after the loaded texts that came before; what the
// author drops ahead of those.
void SectionHistory::run(HistoryWriter::Record record, std::uint64_t bytes, HistoryWriter::Urgency urgency,
                         std::function<void()> held)
{
    if (!m_history || m_history->isReadOnly())
        return;
    handOverLoaded();
    m_writer->add({m_history, std::move(record), urgency, bytes, std::move(held)});
}

// The files are read as the compile starts, beside the window's thread and
// ahead of what the writer has still to do; what they held goes into the
// history with the compile's exit code once it has ended. A compile that
// was stopped has no end to record.
void SectionHistory::compileStarted(const std::shared_ptr<CompileRun> &compile)
{
    checkCompile();
    m_compile.reset();
    if (!m_history || m_history->isReadOnly())
        return;
    std::array<SectionFile, kSectionCount> files;
    for (std::size_t i = 0; i < kSectionCount; ++i)
        files[i] = m_workspace.file(i);
    m_compiledFiles = std::async(std::launch::async, [files] {
                          CompiledFiles compiled;
                          for (std::size_t i = 0; i < kSectionCount; ++i) {
                              std::string bytes;
                              try {
                                  files[i].peek(bytes);
                              } catch (const IoError &) {
                                  // Missing or unreadable now, the file was not compiled either.
                                  continue;
                              }
                              compiled[i] = std::move(bytes);
                          }
                          return compiled;
                      }).share();
    m_compile = compile;
    m_compileHistory = m_history;
    m_compileEnd->start(kCompileEndPollMs);
}

void SectionHistory::checkCompile()
{
    if (!m_compile || !m_compile->compilerHasEnded())
        return;
    m_compileEnd->stop();
    const std::optional<int> exitCode = m_compile->exitCode();
    m_compile.reset();
    if (!exitCode)
        return;
    handOverLoaded();
    m_writer->add({m_compileHistory,
                   [compiled = m_compiledFiles, code = *exitCode](LocalHistory &history) {
                       return history.recordCompile(compiled.get(), code);
                   },
                   HistoryWriter::Urgency::InTurn, 0, {}});
}

QString SectionHistory::editorText(std::size_t section) const
{
    // Read from the document: toPlainText() would turn no-break spaces into blanks.
    return m_window->findChild<QPlainTextEdit *>(latin1(kSections[section].editor))->document()->toRawText();
}

HistoryRetention SectionHistory::retentionFromSettings(QMainWindow *window)
{
    HistoryRetention retention;
    runReportingErrors(window, [&] {
        UserSettings settings;
        if (settings.status() == QSettings::NoError && !settings.contains(kSizeLimitKey)) {
            settings.setValue(kSizeLimitKey, qulonglong(retention.byteLimit / kMegabyte));
            settings.sync();
        }
        bool valid = false;
        const qulonglong megabytes = settings.value(kSizeLimitKey).toULongLong(&valid);
        settings.check();
        // A limit written by hand that is no number of megabytes leaves the default.
        if (valid && megabytes > 0)
            retention.byteLimit = megabytes * kMegabyte;
    });
    return retention;
}

} // namespace quellmark

#include "section_history.h"

#include <QDeadlineTimer>
#include <QEvent>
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
    // What the last mission's history still waits for gets one more try.
    if (m_history && m_history != history)
        tell(m_history->retry());
    m_history = history;
    m_retention = retention;
    m_prune->start();
}

void HistoryWriter::run(const std::shared_ptr<LocalHistory> &history, const Job &job)
{
    tell(job(*history));
    if (history == m_history && !m_prune->isActive())
        m_prune->start();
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
    if (m_history)
        tell(m_history->retry());
}

void HistoryWriter::prune()
{
    if (m_history)
        tell(m_history->prune(m_retention));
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
    connect(&recovery, &EditRecovery::copyDiscarded, this, [this](std::size_t section, const std::u16string &text) {
        run([section, text](LocalHistory &history) { return history.record(section, HistoryEvent::NotSaved, text); });
    });
    connect(&outsideChanges, &OutsideChanges::fileTextRead, this,
            [this](std::size_t section, const EditorText &text) {
                // The text is shared, not copied: the section keeps it too.
                run([section, text](LocalHistory &history) {
                    return history.record(section, HistoryEvent::ChangedOnDisk, text.text());
                });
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

// What was asked is written before the writer's thread ends; a history on
// a dead disk does not hold up quitting.
SectionHistory::~SectionHistory()
{
    handOverLoaded();
    checkCompile();
    QThread *thread = m_thread;
    QMetaObject::invokeMethod(m_writer, [thread] { thread->quit(); });
    thread->wait(QDeadlineTimer(10000));
}

void SectionHistory::keepEditorText(std::size_t section, HistoryEvent event, const QString &text)
{
    // The text is shared with the other thread, which only reads it.
    run([section, event, text](LocalHistory &history) { return history.record(section, event, viewOf(text)); });
}

void SectionHistory::keepEdits(std::size_t section, HistoryEvent event)
{
    if (m_workspace.isEdited(section))
        keepEditorText(section, event, editorText(section));
}

void SectionHistory::keepAllEdits(HistoryEvent event)
{
    for (std::size_t i = 0; i < kSectionCount; ++i)
        keepEdits(i, event);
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
    m_history = std::make_shared<LocalHistory>(privateFileSystem(), folder, access);
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, history = m_history, retention = m_retention] {
        writer->use(history, retention);
        writer->run(history, [](LocalHistory &opened) { return opened.load(); });
    });
}

void SectionHistory::contentSeen(std::size_t section, Workspace::Content content, std::string bytes)
{
    if (!m_history || m_history->isReadOnly())
        return;
    if (content == Workspace::Content::Written) {
        auto saved = std::make_shared<const std::string>(std::move(bytes));
        run([section, saved](LocalHistory &history) { return history.record(section, HistoryEvent::Saved, *saved); });
        return;
    }
    if (m_loaded.empty() && m_shown)
        QTimer::singleShot(0, this, &SectionHistory::handOverLoaded);
    m_loaded.push_back({section, std::move(bytes)});
}

void SectionHistory::handOverLoaded()
{
    if (m_loaded.empty())
        return;
    for (Loaded &loaded : m_loaded) {
        auto bytes = std::make_shared<const std::string>(std::move(loaded.bytes));
        QMetaObject::invokeMethod(m_writer, [writer = m_writer, history = m_history, section = loaded.section, bytes] {
            writer->run(history, [section, bytes](LocalHistory &opened) {
                return opened.record(section, HistoryEvent::Loaded, *bytes);
            });
        });
    }
    m_loaded.clear();
}

// In the order asked, after the loaded texts that came before.
void SectionHistory::run(HistoryWriter::Job job)
{
    if (!m_history || m_history->isReadOnly())
        return;
    handOverLoaded();
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, history = m_history, job = std::move(job)] {
        writer->run(history, job);
    });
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
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, history = m_compileHistory, compiled = m_compiledFiles,
                                         code = *exitCode] {
        writer->run(history,
                    [compiled, code](LocalHistory &opened) { return opened.recordCompile(compiled.get(), code); });
    });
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

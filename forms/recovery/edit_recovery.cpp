#include "edit_recovery.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <utility>

#include "copy_writer.h"
#include "error_display.h"
#include "latin1.h"
#include "listed_names.h"
#include "section_editor.h"
#include "text_snapshot.h"
#include "workspace.h"

namespace quellmark {

namespace {

// A copy follows the last edit after this long, and never falls further
// behind the typing than the longest wait.
constexpr int kQuietMilliseconds = 2000;
constexpr int kLongestWaitMilliseconds = 30000;

// Where the copies of every mission live: the user's own data folder, which
// no system cleans up, never the mission folder.
std::string dataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::toNativeSeparators(data + QStringLiteral("/Quellmark/recovery")).toStdString();
}

} // namespace

EditRecovery::EditRecovery(QMainWindow *window, Workspace &workspace, CommandStates &states)
    : QObject(window)
    , m_window(window)
    , m_workspace(workspace)
    , m_states(states)
    , m_dataFolder(dataFolder())
    , m_quiet(new QTimer(this))
    , m_longest(new QTimer(this))
    , m_thread(new QThread)
    , m_writer(new CopyWriter(privateFileSystem()))
{
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(kQuietMilliseconds);
    m_longest->setSingleShot(true);
    m_longest->setInterval(kLongestWaitMilliseconds);
    connect(m_quiet, &QTimer::timeout, this, &EditRecovery::writeEdited);
    connect(m_longest, &QTimer::timeout, this, &EditRecovery::writeEdited);
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        auto *editor = window->findChild<SectionEditor *>(latin1(kSections[i].editor));
        connect(editor, &QPlainTextEdit::textChanged, this, [this, i] { edited(i); });
        m_snapshots[i] = new TextSnapshot(editor->document(), this);
        connect(m_snapshots[i], &TextSnapshot::taken, this, [this, i](const QString &text) { write(i, text); });
        auto *save = window->findChild<QAction *>(latin1(kSections[i].saveItem));
        connect(save, &QAction::enabledChanged, this, [this, i](bool changed) {
            changed ? sectionChanged(i) : sectionClean(i);
        });
    }

    m_writer->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    connect(m_writer, &CopyWriter::written, this, &EditRecovery::written);
    m_thread->start();
}

// The copies asked for are written, and those to go removed, before the
// writer's thread ends; one stuck on a dead disk does not hold up quitting.
EditRecovery::~EditRecovery()
{
    QThread *thread = m_thread;
    QMetaObject::invokeMethod(m_writer, [thread] { thread->quit(); });
    if (m_waitForWrites)
        thread->wait(QDeadlineTimer(10000));
}

bool EditRecovery::mayOpen(const QString &folder)
{
    m_refused = false;
    Opening opening{missionFolderKey(folder.toStdString()), {}, false};
    if (opening.folderKey == m_folderKey)
        return true;
    const QString recoveryFolder = QString::fromStdString(recoveryFolderOf(m_dataFolder, opening.folderKey));
    if (!opening.lock.take(recoveryFolder)) {
        const QString otherComputer = opening.lock.otherComputer();
        if (!askToOpenAnyway(folder, otherComputer)) {
            m_refused = true;
            return false;
        }
        // The other window may have ended while the question was open, and
        // the program on the other computer may be long gone; one that still
        // holds the lock open keeps it.
        opening.openElsewhere = otherComputer.isEmpty() ? !opening.lock.take(recoveryFolder) : !opening.lock.takeOver();
        if (!otherComputer.isEmpty() && opening.openElsewhere)
            showErrorBox(m_window, tr("Quellmark on the computer %1 still holds the mission folder %2 open: its unsaved "
                                      "edits are kept for a crash only there")
                                       .arg(otherComputer, QDir::toNativeSeparators(folder)));
    }
    m_opening = std::move(opening);
    return true;
}

// Opened here too, the mission's copies are kept by one program only: the
// other window on this computer, or this one in place of another computer's.
bool EditRecovery::askToOpenAnyway(const QString &folder, const QString &otherComputer)
{
    const QString shownFolder = QDir::toNativeSeparators(folder);
    const bool here = otherComputer.isEmpty();
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    here ? tr("The mission folder %1 is already open in another Quellmark window.").arg(shownFolder)
                         : tr("The mission folder %1 is already open in another Quellmark window on the computer %2.")
                               .arg(shownFolder, otherComputer),
                    QMessageBox::Open | QMessageBox::Cancel, m_window);
    // A folder's or a computer's name is no markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(here ? tr("Opened here too, its unsaved edits are kept for a crash only by the other window.")
                                : tr("Opened here too, its unsaved edits are kept for a crash by this window, no "
                                     "longer by the other."));
    box.button(QMessageBox::Open)->setText(tr("Open anyway"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Open;
}

void EditRecovery::takeWorkingFolder()
{
    const std::string key = missionFolderKey(m_workspace.workingFolder());
    // Let go of the last folder only once its copies are written or removed.
    MissionLock previous;
    if (key != m_folderKey) {
        previous = std::move(m_lock);
        m_folderKey = key;
        m_recoveryFolder = recoveryFolderOf(m_dataFolder, key);
        if (m_opening && m_opening->folderKey == key) {
            m_lock = std::move(m_opening->lock);
            m_keeps = !m_opening->openElsewhere;
        } else {
            m_keeps = m_lock.take(QString::fromStdString(m_recoveryFolder));
        }
    }
    m_opening.reset();
    m_quiet->stop();
    m_longest->stop();
    for (std::size_t i = 0; i < kSectionCount; ++i)
        stopTaking(i);
    m_sections = {};
    // Read on the writer's thread, after every write and removal asked for
    // before: a copy just discarded is not found again.
    std::array<CopyWriter::Found, kSectionCount> found;
    QMetaObject::invokeMethod(
        m_writer,
        [&] {
            if (m_keeps)
                found = m_writer->find(m_recoveryFolder, m_folderKey);
        },
        Qt::BlockingQueuedConnection);
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        m_sections[i].found = std::move(found[i].newest);
        m_sections[i].slot = found[i].freeSlot;
    }
    emit folderTaken();
    recordDroppedCopies();
}

// An earlier run that was left before its history held the edits it
// dropped: they were given up, so they are not offered, only kept.
void EditRecovery::recordDroppedCopies()
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        std::optional<SlottedCopy> &found = m_sections[i].found;
        if (!found || !found->copy.info.dropped)
            continue;
        giveUp(i, *found);
        found.reset();
    }
}

void EditRecovery::offerCopies()
{
    // Only sections that the load bound and read get their copies back: one
    // it did not reach cannot save what is restored into it, and one it
    // could not read does not know what its file holds. Their copies wait
    // for a start that loads them.
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        if (!m_workspace.file(i).isBound() || !m_workspace.baseline(i).lastReadOrWritten())
            m_sections[i].found.reset();
    }
    // Asked once the window stands, with the loaded sections in it.
    QTimer::singleShot(0, this, &EditRecovery::askAboutCopies);
}

void EditRecovery::dropEdits()
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        if (!m_workspace.isEdited(i))
            continue;
        stopTaking(i);
        m_sections[i].edited = false;
        auto *editor = m_window->findChild<SectionEditor *>(latin1(kSections[i].editor));
        const QString text = editor->document()->toRawText();
        std::optional<KeptCopy> kept;
        if (m_keeps) {
            write(i, text, true);
            kept = KeptCopy{m_recoveryFolder, i, m_sections[i].slot};
        }
        emit copyDropped(i, text, kept);
    }
}

void EditRecovery::removeCopy(const KeptCopy &copy)
{
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, copy] {
        writer->remove(copy.recoveryFolder, copy.section, copy.slot);
    });
}

void EditRecovery::discardCopies()
{
    m_quiet->stop();
    m_longest->stop();
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        m_sections[i].edited = false;
        stopTaking(i);
        removeOwnCopy(i);
    }
}

void EditRecovery::edited(std::size_t section)
{
    if (!m_keeps)
        return;
    m_sections[section].edited = true;
    m_quiet->start();
    if (!m_longest->isActive())
        m_longest->start();
}

// A section also turns changed without an edit, when another program
// deletes its file: its text is then nowhere else.
void EditRecovery::sectionChanged(std::size_t section)
{
    m_sections[section].startedFrom = m_workspace.baseline(section).lastReadOrWritten();
    edited(section);
}

// Saved to the disk, reverted, or reloaded from the file: the edits are safe
// or given up, and so is their copy.
void EditRecovery::sectionClean(std::size_t section)
{
    m_sections[section].edited = false;
    stopTaking(section);
    removeOwnCopy(section);
}

// Only a copy this program wrote goes: one it could not read (held open by
// a scanner for a moment, or from a later version) is not its to delete.
void EditRecovery::removeOwnCopy(std::size_t section)
{
    if (std::exchange(m_sections[section].written, false) && m_keeps)
        removeCopy({m_recoveryFolder, section, m_sections[section].slot});
}

// Each copy is made from the editor's text as it stands when the last slice
// of it is taken; a section whose copy is still being taken or written gets
// its next one when that is done.
void EditRecovery::writeEdited()
{
    m_quiet->stop();
    m_longest->stop();
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        SectionCopies &copies = m_sections[i];
        if (!copies.edited || copies.writing)
            continue;
        copies.edited = false;
        // A section marked changed only because its file went holds the
        // file's last text, not edits of the author's.
        if (!m_states.isEnabled(i, Command::Save) || !m_workspace.isEdited(i))
            continue;
        copies.writing = true;
        m_snapshots[i]->start();
    }
}

void EditRecovery::write(std::size_t section, const QString &text, bool dropped)
{
    SectionCopies &copies = m_sections[section];
    // A dropped copy is the local history's to remove, once it holds the text.
    copies.written = !dropped;
    const RecoveryCopyInfo info{m_workspace.workingFolder(), m_folderKey, std::string(kSections[section].fileName),
                                copies.startedFrom, QDateTime::currentSecsSinceEpoch(), dropped};
    QMetaObject::invokeMethod(m_writer,
                              [writer = m_writer, folder = m_recoveryFolder, section, slot = copies.slot, info, text] {
                                  writer->write(folder, section, slot, info, text);
                              });
}

// A section saved, reverted or given up while its text is being taken gets
// no copy of that text.
void EditRecovery::stopTaking(std::size_t section)
{
    if (!m_snapshots[section]->isTaking())
        return;
    m_snapshots[section]->cancel();
    m_sections[section].writing = false;
}

// A copy that could not be written is tried again; the author hears of it
// once, not at every try.
void EditRecovery::written(const std::string &recoveryFolder, std::size_t section, bool ok, const QString &failure)
{
    // A folder opened since has sections of its own.
    if (recoveryFolder != m_recoveryFolder)
        return;
    SectionCopies &copies = m_sections[section];
    copies.writing = false;
    if (ok) {
        if (copies.edited && !m_quiet->isActive())
            m_quiet->start();
        return;
    }
    copies.edited = true;
    if (!m_longest->isActive())
        m_longest->start();
    if (m_toldOfFailure)
        return;
    m_toldOfFailure = true;
    showErrorBox(m_window, tr("A copy of the unsaved edits in %1 cannot be kept in %2: %3. Quellmark tries again "
                              "every 30 seconds; until a copy is kept, only saving keeps those edits safe")
                               .arg(sectionName(section),
                                    QDir::toNativeSeparators(QString::fromStdString(m_recoveryFolder)), failure));
}

void EditRecovery::askAboutCopies()
{
    // After the box that says why a section could not be loaded, not over it.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(100, this, &EditRecovery::askAboutCopies);
        return;
    }
    QStringList offered;
    QStringList changedOnDisk;
    std::int64_t newest = 0;
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const std::optional<SlottedCopy> &found = m_sections[i].found;
        if (!found)
            continue;
        offered << sectionName(i);
        newest = std::max(newest, found->copy.info.savedAt);
        if (found->copy.info.startedFrom != m_workspace.baseline(i).lastReadOrWritten())
            changedOnDisk << sectionName(i);
    }
    if (offered.isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    tr("Quellmark ended without saving edits in %1.").arg(listedNames(offered)), QMessageBox::NoButton,
                    m_window);
    QString details = tr("Copies of those edits were kept, the last at %1.")
                          .arg(QLocale().toString(QDateTime::fromSecsSinceEpoch(newest), QLocale::ShortFormat));
    if (changedOnDisk.size() == 1)
        details += u' ' + tr("The file of %1 was changed on disk after its edits began.").arg(changedOnDisk.first());
    else if (changedOnDisk.size() > 1)
        details += u' '
            + tr("The files of %1 were changed on disk after their edits began.").arg(listedNames(changedOnDisk));
    box.setInformativeText(details + u' ' + tr("Restore them as unsaved edits?"));
    QPushButton *restoreButton = box.addButton(QMessageBox::RestoreDefaults);
    restoreButton->setText(tr("Restore"));
    box.addButton(QMessageBox::Discard)->setText(tr("Discard"));
    // Esc and the close box decide nothing: the copies wait for the next
    // start, and new edits get copies of their own meanwhile.
    QAbstractButton *later = box.addButton(QMessageBox::Cancel);
    later->hide();
    box.setEscapeButton(later);
    box.setDefaultButton(restoreButton);
    const int answer = box.exec();
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        if (!m_sections[i].found)
            continue;
        if (answer == QMessageBox::RestoreDefaults)
            restore(i);
        else if (answer == QMessageBox::Discard)
            discard(i);
        m_sections[i].found.reset();
    }
}

void EditRecovery::discard(std::size_t section)
{
    giveUp(section, *m_sections[section].found);
}

// The local history keeps the copy's text, then the copy goes.
void EditRecovery::giveUp(std::size_t section, const SlottedCopy &found)
{
    const std::u16string &text = found.copy.text;
    emit copyDropped(section, QString::fromUtf16(text.data(), qsizetype(text.size())),
                     KeptCopy{m_recoveryFolder, section, found.slot});
}

// The copy's text becomes the section's unsaved edits; nothing is written
// to the section's file until the author saves. The copy becomes this
// program's, in place of any it kept of the section meanwhile.
void EditRecovery::restore(std::size_t section)
{
    SectionCopies &copies = m_sections[section];
    stopTaking(section);
    removeOwnCopy(section);
    const RecoveryCopy copy = std::move(copies.found->copy);
    copies.slot = copies.found->slot;
    copies.written = true;
    auto *editor = m_window->findChild<SectionEditor *>(latin1(kSections[section].editor));
    emit aboutToRestore(section);
    editor->replaceAllText(QString::fromUtf16(copy.text.data(), qsizetype(copy.text.size())));
    markChanged(m_states, section);
    copies.startedFrom = copy.info.startedFrom;
    // What the file holds now may be news to the edits, even if the section took it meanwhile.
    m_workspace.editsBeganOver(section, copy.info.startedFrom);
}

QString EditRecovery::sectionName(std::size_t section) const
{
    return latin1(kSections[section].name);
}

} // namespace quellmark

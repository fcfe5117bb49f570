#include "outside_changes.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include <QAction>
#include <QDeadlineTimer>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include "compare_window.h"
#include "file_looks.h"
#include "latin1.h"
#include "utf16_text.h"
#include "outside_change_notice.h"
#include "section_editor.h"
#include "workspace.h"

namespace quellmark {

namespace {

// Bursts of notifications settle first; a file is read only once two looks
// this far apart found it standing still.
constexpr int kSettleMs = 300;
// A file replaced by deleting and creating it is back by then.
constexpr int kMissingRecheckMs = 1000;
// How long a save waits for a file that another program is writing.
constexpr int kStillWithinMs = 5000;
// The net under notifications that a network drive or a busy system misses.
constexpr int kPollMs = 1000;

} // namespace

OutsideChanges::OutsideChanges(QMainWindow *window, Workspace &workspace, CommandStates &states)
    : QObject(window)
    , m_window(window)
    , m_workspace(workspace)
    , m_states(states)
    , m_pages(window->findChild<QTabWidget *>(QStringLiteral("PageControl1")))
    , m_poll(new QTimer(this))
    , m_thread(new QThread)
    , m_looks(new FileLooks)
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        m_editors[i] = window->findChild<SectionEditor *>(latin1(kSections[i].editor));
        Watch &watch = m_watches[i];
        watch.timer = new QTimer(this);
        watch.timer->setSingleShot(true);
        connect(watch.timer, &QTimer::timeout, this, [this, i] { send(i); });
        // Saved, reverted or reloaded: what a notice said is past.
        auto *save = window->findChild<QAction *>(latin1(kSections[i].saveItem));
        connect(save, &QAction::enabledChanged, this, [this, i](bool changed) {
            if (!changed)
                sectionClean(i);
        });
        connect(m_editors[i], &QPlainTextEdit::textChanged, this, [this] { m_allChangedByText = true; });
    }
    auto *revertAll = window->findChild<QAction *>(latin1(kRevertAllItem));
    connect(revertAll, &QAction::enabledChanged, this, [this](bool changed) {
        if (!changed)
            m_allChangedByText = false;
    });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int) {
        for (std::size_t i = 0; i < kSectionCount; ++i) {
            if (m_pages->currentWidget()->isAncestorOf(m_editors[i]))
                request(i, Wait::Now);
        }
    });
    window->installEventFilter(this);
    connect(m_poll, &QTimer::timeout, this, [this] { requestAll(Wait::Now); });

    // The looks run on a thread of their own, which ends after the window:
    // one waiting on a vanished network drive must not hold up quitting.
    m_looks->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_looks, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    connect(m_looks, &FileLooks::looked, this, &OutsideChanges::take);
    connect(m_looks, &FileLooks::fileNoticed, this, &OutsideChanges::sectionNoticed);
    connect(m_looks, &FileLooks::folderNoticed, this, [this] { requestAll(Wait::Settle); });
    m_thread->start(QThread::LowPriority);
}

OutsideChanges::~OutsideChanges()
{
    m_thread->quit();
}

void OutsideChanges::watchWorkingFolder()
{
    ++m_folderEpoch;
    if (m_folderNotice)
        m_folderNotice->hide();
    QStringList paths;
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        Watch &watch = m_watches[i];
        watch.timer->stop();
        hideNotices(i);
        QTimer *timer = watch.timer;
        OutsideChangeNotice *notice = watch.notice;
        watch = Watch{};
        watch.timer = timer;
        watch.notice = notice;
        paths << QString::fromStdString(sectionPath(m_workspace.workingFolder(), kSections[i]));
    }
    paths << QString::fromStdString(m_workspace.workingFolder());
    QMetaObject::invokeMethod(m_looks, [looks = m_looks, paths] { looks->watch(paths); });
    m_poll->start(kPollMs);
}

void OutsideChanges::request(std::size_t section, Wait wait, bool readAnyway)
{
    Watch &watch = m_watches[section];
    watch.readAnyway = watch.readAnyway || readAnyway;
    if (watch.looking) {
        watch.askedWhileLooking = true;
        return;
    }
    // A wait already under way is neither put off nor cut short: notices
    // that never stop must not keep the look from happening, and a missing
    // file is not given up on sooner because others changed. Whether a file
    // still moves, the look itself tells.
    const int waitingMs = watch.timer->isActive() ? watch.timer->remainingTime() : -1;
    switch (wait) {
    case Wait::Now:
        if (waitingMs < 0)
            watch.timer->start(0);
        break;
    case Wait::Settle:
        if (waitingMs < 0)
            watch.timer->start(kSettleMs);
        break;
    case Wait::Recheck:
        watch.timer->start(std::max(waitingMs, kMissingRecheckMs));
        break;
    }
}

void OutsideChanges::requestAll(Wait wait)
{
    for (std::size_t i = 0; i < kSectionCount; ++i)
        request(i, wait);
}

void OutsideChanges::send(std::size_t section)
{
    Watch &watch = m_watches[section];
    const DiskBaseline &baseline = m_workspace.baseline(section);
    if (!baseline.isKnown())
        return;
    LookRequest look{m_folderEpoch,
                     section,
                     m_workspace.workingFolder(),
                     sectionPath(m_workspace.workingFolder(), kSections[section]),
                     baseline,
                     watch.lastSeen,
                     watch.settling,
                     watch.readAnyway};
    watch.looking = true;
    watch.readAnyway = false;
    QMetaObject::invokeMethod(m_looks, [looks = m_looks, look] { looks->look(look); });
}

void OutsideChanges::take(const LookResult &result)
{
    if (result.folderEpoch != m_folderEpoch)
        return;
    const std::size_t section = result.section;
    Watch &watch = m_watches[section];
    watch.looking = false;
    const bool askedAgain = std::exchange(watch.askedWhileLooking, false);
    const DiskLook &look = result.look;
    if (result.baseline != m_workspace.baseline(section)) {
        // Saved or reloaded meanwhile: the look compared with what was.
        request(section, Wait::Now, true);
        return;
    }
    if (look.found != DiskLook::Found::Missing && look.found != DiskLook::Found::Unknown)
        watch.missingOnce = false;
    switch (look.found) {
    case DiskLook::Found::Untouched:
        watch.settling.reset();
        break;
    case DiskLook::Found::Same:
        watch.lastSeen = look.identity;
        watch.settling.reset();
        if (watch.missingMarked)
            fileIsBack(section);
        else if (watch.notice && !watch.notice->isHidden())
            hideNotices(section);
        break;
    case DiskLook::Found::Changed:
        watch.lastSeen = look.identity;
        watch.settling.reset();
        takeChange(section, look);
        break;
    case DiskLook::Found::Moving:
        watch.settling = look.identity;
        request(section, Wait::Settle);
        break;
    case DiskLook::Found::Missing:
        watch.lastSeen.reset();
        watch.settling.reset();
        if (!watch.missingOnce) {
            watch.missingOnce = true;
            request(section, Wait::Recheck);
        } else if (!watch.missingMarked || (watch.missingWithFolder && !look.folderMissing)) {
            // The folder is back without this file: the file's own notice says so.
            takeMissing(section, look.folderMissing);
        }
        break;
    case DiskLook::Found::Unknown:
        break;
    }
    if (askedAgain)
        request(section, Wait::Now);
}

void OutsideChanges::takeChange(std::size_t section, const DiskLook &look)
{
    emit fileTextRead(section, look.text);
    // A file that holds the editor's text, edited or not, is no news.
    if (!holdsOwnEdits(section) || m_editors[section]->holdsFileText(look.text)) {
        takeFileText(section, look);
        return;
    }
    // A notice that the file went is past: it is back, with other bytes.
    hideNotices(section);
    Watch &watch = m_watches[section];
    watch.offered = look;
    noticeOf(section)->showMessage(
        tr("%1 was changed by another program. The edits here are not saved.").arg(fileNameOf(section)),
        OutsideChangeNotice::Offer::ReloadOrKeep);
}

// The file's text in place of the editor's, as one step that Undo takes
// back: a section without the author's edits takes whatever its file
// becomes, an edited one when the author chooses Reload. Other bytes that
// make the same text, as after the end-of-file mark, change nothing in the
// editor.
void OutsideChanges::takeFileText(std::size_t section, const DiskLook &look)
{
    const bool allChanged = allChangedApartFrom(section);
    const bool textChangedBefore = m_allChangedByText;
    m_editors[section]->takeFileText(look.text);
    m_allChangedByText = textChangedBefore;
    m_workspace.recordReload(section, look.digest);
    markReloaded(m_states, section, allChanged);
    hideNotices(section);
}

// The text stays, to be saved again; a folder that went as a whole is one
// notice, not one per section. A file the section never read going is no news.
void OutsideChanges::takeMissing(std::size_t section, bool folderMissing)
{
    if (!m_workspace.baseline(section).lastReadOrWritten())
        return;
    Watch &watch = m_watches[section];
    watch.missingMarked = true;
    watch.missingWithFolder = folderMissing;
    markChanged(m_states, section);
    if (!folderMissing && m_folderNotice)
        m_folderNotice->hide();
    if (folderMissing) {
        folderNotice()->showMessage(
            tr("The mission folder %1 was deleted or moved by another program. The sections keep their text.")
                .arg(QDir::toNativeSeparators(QString::fromStdString(m_workspace.workingFolder()))),
            OutsideChangeNotice::Offer::Dismiss);
        return;
    }
    noticeOf(section)->showMessage(
        tr("%1 was deleted or moved by another program. Save writes it again.").arg(fileNameOf(section)),
        OutsideChangeNotice::Offer::Dismiss);
}

// The file is back as the section knows it: the mark its going set goes too,
// unless the author has edited the section meanwhile.
void OutsideChanges::fileIsBack(std::size_t section)
{
    if (m_workspace.isEdited(section))
        hideNotices(section);
    else
        markSectionClean(m_states, section);
}

// Saved, reverted, reloaded or back: what a notice said is past, and what a
// missing file added to the All row goes with it.
void OutsideChanges::sectionClean(std::size_t section)
{
    const bool wasMarked = m_watches[section].missingMarked;
    hideNotices(section);
    if (wasMarked)
        markReloaded(m_states, section, allChangedApartFrom(section));
}

bool OutsideChanges::allChangedApartFrom(std::size_t section) const
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        if (i != section && m_watches[i].missingMarked)
            return true;
    }
    return m_allChangedByText;
}

void OutsideChanges::keepEdits(std::size_t section)
{
    Watch &watch = m_watches[section];
    m_workspace.keepEditsOver(section, watch.offered.digest);
    watch.offered = DiskLook{};
    watch.notice->hide();
}

// The file's new text on the left, the edits on the right.
void OutsideChanges::compareOffered(std::size_t section)
{
    const QString name = latin1(kSections[section].name);
    CompareWindow::open(m_editors[section], {tr("Compare - %1").arg(name), tr("%1 on disk").arg(fileNameOf(section)),
                                             tr("%1 in the editor").arg(name),
                                             stringOf(m_watches[section].offered.text.text()), editorText(section)});
}

void OutsideChanges::hideNotices(std::size_t section)
{
    Watch &watch = m_watches[section];
    if (watch.notice)
        watch.notice->hide();
    watch.offered = DiskLook{};
    if (m_folderNotice && watch.missingMarked)
        m_folderNotice->hide();
    watch.missingMarked = false;
}

void OutsideChanges::sectionNoticed(const QString &path)
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        if (path == QString::fromStdString(sectionPath(m_workspace.workingFolder(), kSections[i])))
            request(i, Wait::Settle, true);
    }
}

OutsideChangeNotice *OutsideChanges::noticeOf(std::size_t section)
{
    Watch &watch = m_watches[section];
    if (!watch.notice) {
        watch.notice = new OutsideChangeNotice(m_editors[section], m_editors[section]);
        connect(watch.notice, &OutsideChangeNotice::reloadChosen, this,
                // A copy: taking the text clears the notice's offer on the way.
                [this, section] {
                    emit aboutToReload(section);
                    takeFileText(section, DiskLook(m_watches[section].offered));
                });
        connect(watch.notice, &OutsideChangeNotice::keepChosen, this, [this, section] { keepEdits(section); });
        connect(watch.notice, &OutsideChangeNotice::compareChosen, this, [this, section] { compareOffered(section); });
        connect(watch.notice, &OutsideChangeNotice::shownChanged, this,
                [this, section] { emit noticeShownChanged(section); });
    }
    return watch.notice;
}

bool OutsideChanges::noticeShown(std::size_t section) const
{
    const OutsideChangeNotice *notice = m_watches[section].notice;
    return notice && !notice->isHidden();
}

OutsideChangeNotice *OutsideChanges::folderNotice()
{
    if (!m_folderNotice) {
        auto *pagesArea = m_pages->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
        m_folderNotice = new OutsideChangeNotice(m_pages, pagesArea);
    }
    return m_folderNotice;
}

QString OutsideChanges::fileNameOf(std::size_t section) const
{
    return latin1(kSections[section].fileName);
}

QString OutsideChanges::editorText(std::size_t section) const
{
    // Read from the document: toPlainText() would turn no-break spaces into blanks.
    return m_editors[section]->document()->toRawText();
}

bool OutsideChanges::holdsOwnEdits(std::size_t section) const
{
    if (!m_workspace.isEdited(section))
        return false;
    const QString text = editorText(section);
    return m_workspace.holdsOwnEdits(section, viewOf(text));
}

bool OutsideChanges::mayOverwrite(std::size_t section)
{
    return mayOverwrite(std::vector<std::size_t>{section});
}

bool OutsideChanges::mayOverwriteAll()
{
    std::vector<std::size_t> sections(kSectionCount);
    std::iota(sections.begin(), sections.end(), std::size_t(0));
    return mayOverwrite(sections);
}

// The files are compared again after each answer: another program may have
// changed one more while the question was open.
bool OutsideChanges::mayOverwrite(const std::vector<std::size_t> &sections)
{
    // What another program wrote to a file whose section the author has not
    // edited is taken first, not asked about and not overwritten.
    for (const std::size_t section : sections) {
        if (!holdsOwnEdits(section))
            takePendingChange(section);
    }
    for (;;) {
        std::vector<std::pair<std::size_t, ContentDigest>> changed;
        for (const std::size_t section : sections) {
            QString text;
            const std::optional<ContentDigest> onDisk
                = m_workspace.outsideChangeToOverwrite(section, [&]() -> std::u16string_view {
                      text = editorText(section);
                      return viewOf(text);
                  });
            if (onDisk)
                changed.emplace_back(section, *onDisk);
        }
        if (changed.empty())
            return true;
        if (!askToOverwrite(changed))
            return false;
        for (const auto &[section, onDisk] : changed)
            m_workspace.keepEditsOver(section, onDisk);
    }
}

// A file that another program is writing this moment is taken once it
// stands still, as the watch takes it; the save neither takes half of it nor
// cuts the writer off.
void OutsideChanges::takePendingChange(std::size_t section)
{
    if (!m_workspace.holdsUnseenContent(section))
        return;
    const std::string path = sectionPath(m_workspace.workingFolder(), kSections[section]);
    std::optional<FileIdentity> settling = glanceAtFile(path);
    QDeadlineTimer deadline(kStillWithinMs);
    for (;;) {
        QThread::msleep(kSettleMs);
        const DiskLook look = lookAtSectionFile(nativeFileSystem(), m_workspace.workingFolder(), path,
                                                m_workspace.baseline(section), std::nullopt, settling, true);
        if (look.found == DiskLook::Found::Changed) {
            emit fileTextRead(section, look.text);
            takeFileText(section, look);
            return;
        }
        if (look.found != DiskLook::Found::Moving)
            return;
        if (deadline.hasExpired())
            throw std::runtime_error(tr("%1 is being written by another program. Nothing was saved: save again "
                                        "when that program is done")
                                         .arg(fileNameOf(section))
                                         .toStdString());
        settling = look.identity;
    }
}

bool OutsideChanges::askToOverwrite(const std::vector<std::pair<std::size_t, ContentDigest>> &changed)
{
    QStringList names;
    for (const auto &[section, onDisk] : changed)
        names << fileNameOf(section);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    tr("These files changed on disk since Quellmark read them:"), QMessageBox::NoButton, m_window);
    box.setInformativeText(names.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                           + tr("Saving overwrites those changes."));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel);
    box.button(QMessageBox::Save)->setText(tr("Overwrite"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

bool OutsideChanges::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::ActivationChange && m_window->isActiveWindow())
        requestAll(Wait::Now);
    return QObject::eventFilter(watched, event);
}

} // namespace quellmark

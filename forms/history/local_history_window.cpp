/*
 * Lists the kept versions of a mission's sections, compares them with each other or with the
 * editors, and puts one back. readHistory() starts a read through m_reader, whose result comes
 * back to takeRead() and from there into m_model. The button actions first check with
 * historyIsCurrent() that the list still belongs to the open mission. They share the status line:
 * say() sets a fixed text and ends all watches, so an action calls say(), then watch(), then
 * follow().
 */
#include "local_history_window.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "beside_placement.h"
#include "compare_window.h"
#include "editor_text_watch.h"
#include "error_display.h"
#include "history_access.h"
#include "history_model.h"
#include "latin1.h"
#include "section_editor.h"
#include "utf16_text.h"
#include "versions_reader.h"
#include "workspace.h"

namespace quellmark {

namespace {

QString sectionName(std::size_t section)
{
    return QString(latin1(kSections[section].name));
}

// "FUNC saved at 14:02", "FUNC compile failed (exit code 2) at 14:02".
QString versionHeading(const HistoryVersion &version, bool withSeconds)
{
    // The caption follows the section's name here instead of opening the text, so its first letter
    // goes small. An empty caption has no letter to change.
    QString event = QString::fromStdString(eventCaption(version));
    if (!event.isEmpty())
        event[0] = event[0].toLower();
    return LocalHistoryWindow::tr("%1 %2 at %3")
        .arg(sectionName(version.section), event, versionTime(version.time, QDate::currentDate(), withSeconds));
}

QString editorHeading(std::size_t section)
{
    return LocalHistoryWindow::tr("%1 in the editor").arg(sectionName(section));
}

QString compareTitle(std::size_t section)
{
    return LocalHistoryWindow::tr("Compare - %1").arg(sectionName(section));
}

// A window of its own beside the main window, not a part of it: screen
// readers announce it by its title.
QAccessibleInterface *accessibleHistoryWindow(const QString &className, QObject *object)
{
    if (className != QLatin1StringView(LocalHistoryWindow::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

} // namespace

LocalHistoryWindow::LocalHistoryWindow(QMainWindow *mainWindow, const Workspace &workspace, HistoryAccess &access)
    : QWidget(mainWindow, Qt::Window)
    , m_mainWindow(mainWindow)
    , m_workspace(workspace)
    , m_access(access)
    , m_model(new HistoryModel(this))
    , m_sections(new QComboBox(this))
    , m_list(new QTableView(this))
    , m_status(new QLabel(this))
    , m_compare(new QPushButton(tr("Compare"), this))
    , m_restore(new QPushButton(tr("Restore"), this))
    , m_sinceGoodCompile(new QPushButton(tr("Changes Since Last Good Compile"), this))
    , m_reader(new VersionsReader(access, [this] { return m_model->versions(); }, this))
    , m_editorTexts(new EditorTextWatch(this))
{
    setObjectName(QStringLiteral("LocalHistoryWindow"));
    QAccessible::installFactory(accessibleHistoryWindow);
    // A window does not inherit its parent's font by default. It is set before the columns, whose
    // widths are measured with it.
    if (mainWindow)
        setFont(mainWindow->font());
    m_sections->setObjectName(QStringLiteral("HistorySections"));
    m_list->setObjectName(QStringLiteral("HistoryList"));
    m_status->setObjectName(QStringLiteral("HistoryStatus"));
    m_compare->setObjectName(QStringLiteral("CompareVersions"));
    m_restore->setObjectName(QStringLiteral("RestoreVersion"));
    m_sinceGoodCompile->setObjectName(QStringLiteral("ChangesSinceLastGoodCompile"));

    // Entry 0 is every section, so section i sits at entry i + 1: showSection() counts on this
    // order.
    m_sections->addItem(tr("All sections"));
    for (const Section &section : kSections)
        m_sections->addItem(QString(latin1(section.name)));
    auto *sectionsLabel = new QLabel(tr("&Show:"), this);
    sectionsLabel->setBuddy(m_sections);

    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTabKeyNavigation(false);
    m_list->setWordWrap(false);
    m_list->setShowGrid(false);
    m_list->setAlternatingRowColors(true);
    // Rows of one height and columns of set widths: nothing is measured
    // row by row, however long the history.
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The event takes what the others leave, so that every column stays in
    // view without scrolling sideways.
    QHeaderView *columns = m_list->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSectionResizeMode(HistoryModel::Event, QHeaderView::Stretch);
    columns->resizeSection(HistoryModel::Section, columnWidthFor(QStringLiteral("SECTOR")));
    const int linesWidth = columnWidthFor(QStringLiteral("888888"));
    columns->resizeSection(HistoryModel::Lines, std::max(linesWidth, columns->sectionSizeHint(HistoryModel::Lines)));
    fitTimeColumn();
    // Filtering resets the model too, so choosing a section whose versions are all of today
    // narrows the column again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &LocalHistoryWindow::fitTimeColumn);

    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("CloseHistory"));
    auto *filter = new QHBoxLayout;
    filter->addWidget(sectionsLabel);
    filter->addWidget(m_sections);
    filter->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_compare);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_sinceGoodCompile);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    setTabOrder(m_sections, m_list);

    // Esc closes wherever the focus is; Return on the list compares.
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    connect(escape, &QAction::triggered, this, &QWidget::close);
    addAction(escape);
    auto *enter = new QAction(m_list);
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    enter->setShortcutContext(Qt::WidgetShortcut);
    // A disabled button ignores these clicks, so with a selection that cannot be compared neither
    // Return nor a double click does anything.
    connect(enter, &QAction::triggered, m_compare, &QPushButton::animateClick);
    m_list->addAction(enter);
    connect(m_list, &QAbstractItemView::doubleClicked, m_compare, &QPushButton::click);

    // Connected after the entries are added: the first one already changes the current index.
    connect(m_sections, &QComboBox::currentIndexChanged, this, &LocalHistoryWindow::showSection);
    // setModel() made this selection model, so the connection has to come after it, and another
    // setModel() would need it made again.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LocalHistoryWindow::updateButtons);
    connect(m_compare, &QPushButton::clicked, this, &LocalHistoryWindow::compareSelected);
    connect(m_restore, &QPushButton::clicked, this, &LocalHistoryWindow::restoreSelected);
    connect(m_sinceGoodCompile, &QPushButton::clicked, this, &LocalHistoryWindow::compareWithLastGoodCompile);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_reader, &VersionsReader::versionsRead, this, &LocalHistoryWindow::takeRead);
    connect(m_editorTexts, &EditorTextWatch::changed, this, &LocalHistoryWindow::showFollowedStatus);

    // Never so narrow that the columns, dated times and a usual event among
    // them, need more than the list's width beside a vertical scroll bar.
    const QMargins margins = layout->contentsMargins();
    const int columnsWidth = columnWidthFor(QStringLiteral("8888-88-88 88:88:88"))
        + columns->sectionSize(HistoryModel::Section) + columnWidthFor(QStringLiteral("Compile failed (exit code 2)"))
        + columns->sectionSize(HistoryModel::Lines);
    const int listWidth = columnsWidth + 2 * m_list->frameWidth()
        + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    setMinimumWidth(listWidth + margins.left() + margins.right());
    resize(std::max(640, minimumWidth()), 480);
    updateTitle();
    updateButtons();
}

LocalHistoryWindow::~LocalHistoryWindow() = default;

void LocalHistoryWindow::present()
{
    // Comes first, so that the window does not come up with another mission's title and list.
    readHistory();
    if (isHidden()) {
        if (!m_placed) {
            placeBeside(this, m_mainWindow);
            m_placed = true;
        }
        show();
    } else if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    m_list->setFocus();
}

// Another window may have kept versions meanwhile, and the author may have
// opened another mission folder.
void LocalHistoryWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        readHistory();
}

void LocalHistoryWindow::reportLater(const std::optional<HistoryProblem> &problem)
{
    if (!problem)
        return;
    const QString message = QString::fromStdString(problem->message);
    // The zero timer shows the box from the event loop, after the handler that reports has
    // returned. The message is copied, as `problem` belongs to the caller, and with `this` as
    // context nothing is shown once the window is gone.
    QTimer::singleShot(0, this, [this, message] { showErrorBox(this, message); });
}

// The list of another mission's history starts empty and fills once read.
void LocalHistoryWindow::readHistory()
{
    std::shared_ptr<LocalHistory> history = m_access.history();
    const bool another = history != m_history;
    m_history = std::move(history);
    m_reader->read();
    if (another) {
        // say() comes before updateButtons(), which may put a state such as "No mission folder is
        // open." into the line that say() clears.
        say({});
        m_model->setVersions(std::make_shared<const std::vector<HistoryVersion>>());
        updateTitle();
        updateButtons();
    }
}

// The selected versions stay selected where they are still listed.
void LocalHistoryWindow::takeRead(const VersionsReader::Read &read)
{
    // Read before another mission folder was opened: a read of its history follows.
    if (read.history != m_history)
        return;
    // A read that brings no list leaves the old one on show; its problem is still reported.
    if (read.versions) {
        // Numbers, not rows, and taken before the reset clears the selection: one newly kept
        // version moves row 0 to row 1.
        std::vector<std::uint64_t> selected;
        for (const HistoryVersion &version : selectedVersions())
            selected.push_back(version.number);
        m_model->setVersions(read.versions);
        select(selected);
    }
    // A reset clears the selection without selectionChanged, so the buttons would not hear of it
    // when nothing is selected again.
    updateButtons();
    reportLater(read.problem);
}

// Actions ask this before they use the selection: the versions listed came from m_history and must
// be read from it, not from another mission's history. On false the action ends there, with the
// new list on its way.
bool LocalHistoryWindow::historyIsCurrent()
{
    if (m_access.history() == m_history)
        return true;
    readHistory();
    // Said after readHistory(), which clears the line. As say() also clears m_statusTellsState,
    // updateButtons() leaves this message alone unless it has a state to tell.
    say(tr("Another mission folder was opened: the list shows its history now."));
    return false;
}

int LocalHistoryWindow::columnWidthFor(const QString &widest) const
{
    return fontMetrics().horizontalAdvance(widest) + 24;
}

// The times of today leave out the date, and their column its width.
void LocalHistoryWindow::fitTimeColumn()
{
    const bool dated = m_model->showsDates();
    // A width that the author dragged stays until the times gain or lose their dates.
    if (m_timeShowsDates == dated)
        return;
    m_timeShowsDates = dated;
    m_list->horizontalHeader()->resizeSection(
        HistoryModel::Time, columnWidthFor(dated ? QStringLiteral("8888-88-88 88:88:88") : QStringLiteral("88:88:88")));
}

void LocalHistoryWindow::updateTitle()
{
    if (!m_history) {
        setWindowTitle(tr("Local History"));
        return;
    }
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(m_workspace.workingFolder()));
    setWindowTitle(m_history->isReadOnly() ? tr("Local History - %1 (read only)").arg(folder)
                                           : tr("Local History - %1").arg(folder));
}

// Two versions compare only when they are of one section.
void LocalHistoryWindow::updateButtons()
{
    const std::vector<HistoryVersion> selected = selectedVersions();
    m_compare->setEnabled(selected.size() == 1 || (selected.size() == 2 && selected[0].section == selected[1].section));
    m_restore->setEnabled(selected.size() == 1);
    m_sinceGoodCompile->setEnabled(m_history != nullptr);
    // Nothing is said of the versions until they are read.
    const QString state = !m_history                                                ? tr("No mission folder is open.")
                          : m_model->versions()->empty() && !m_reader->isReading() ? tr("No versions are kept yet.")
                                                                                   : QString();
    // m_statusTellsState marks a text set here, so that it goes once it no longer holds, while
    // messages of the actions stay. It is set after say(), which clears it.
    if (!state.isEmpty()) {
        say(state);
        m_statusTellsState = true;
    } else if (m_statusTellsState) {
        say({});
    }
}

void LocalHistoryWindow::showSection(int choice)
{
    std::vector<std::uint64_t> selected;
    for (const HistoryVersion &version : selectedVersions())
        selected.push_back(version.number);
    // Entry 3 is section 2; entry 0, and -1 for no entry, show every section. Selected versions
    // that are filtered out fall out of the selection in select().
    m_model->showSection(choice > 0 ? std::optional(std::size_t(choice - 1)) : std::nullopt);
    select(selected);
    updateButtons();
}

// In the list's order: newest first.
std::vector<HistoryVersion> LocalHistoryWindow::selectedVersions() const
{
    // selectedRows() promises no order, so the rows are sorted. The versions are copied out and so
    // outlive a later reset of the list.
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    std::vector<HistoryVersion> versions;
    versions.reserve(std::size_t(rows.size()));
    for (const QModelIndex &row : rows)
        versions.push_back(m_model->versionAt(row.row()));
    return versions;
}

void LocalHistoryWindow::select(const std::vector<std::uint64_t> &numbers)
{
    QItemSelection selection;
    int current = -1;
    for (std::uint64_t number : numbers) {
        const int row = m_model->rowOf(number);
        if (row < 0)
            continue;
        // From the first column to the last: selectedRows() counts only rows with every column
        // selected.
        selection.select(m_model->index(row, 0), m_model->index(row, HistoryModel::ColumnCount - 1));
        if (current < 0)
            current = row;
    }
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row, from which the arrow keys go on, without touching the
    // selection just made.
    if (current >= 0)
        m_list->selectionModel()->setCurrentIndex(m_model->index(current, 0), QItemSelectionModel::NoUpdate);
}

void LocalHistoryWindow::compareSelected()
{
    if (!historyIsCurrent())
        return;
    runReportingErrors(this, [this] {
        const std::vector<HistoryVersion> selected = selectedVersions();
        if (selected.size() == 1) {
            const HistoryVersion &version = selected.front();
            SectionEditor *editor = editorOf(version.section);
            // toRawText() keeps no-break spaces; toPlainText() would turn them into plain ones and
            // make lines differ that do not.
            CompareWindow::open(editor, {compareTitle(version.section), versionHeading(version, false),
                                         editorHeading(version.section), textOf(version),
                                         editor->document()->toRawText()});
        } else if (selected.size() == 2 && selected[0].section == selected[1].section) {
            const HistoryVersion &newer = selected[0].number > selected[1].number ? selected[0] : selected[1];
            const HistoryVersion &older = selected[0].number > selected[1].number ? selected[1] : selected[0];
            // Two versions of one minute are told apart by their seconds.
            const bool withSeconds = versionHeading(older, false) == versionHeading(newer, false);
            CompareWindow::open(editorOf(older.section),
                                {compareTitle(older.section), versionHeading(older, withSeconds),
                                 versionHeading(newer, withSeconds), textOf(older), textOf(newer)},
                                {.followsEditor = false});
        }
    });
}

// The version's text becomes an edit of the section like any other: one
// step that Undo takes back, nothing written until a save. The text it
// replaces is kept first.
void LocalHistoryWindow::restoreSelected()
{
    if (!historyIsCurrent())
        return;
    runReportingErrors(this, [this] {
        const std::vector<HistoryVersion> selected = selectedVersions();
        if (selected.size() != 1)
            return;
        const HistoryVersion &version = selected.front();
        // Read before anything changes: textOf() throws when there is no text, and the editor is
        // then left as it was.
        const QString text = textOf(version);
        SectionEditor *editor = editorOf(version.section);
        // Must precede replaceAllText(), or the version kept would be the restored text instead of
        // the one it replaces.
        m_access.keepEditorText(version.section, HistoryEvent::BeforeRestore, editor->document()->toRawText());
        editor->replaceAllText(text);
        if (auto *select = m_mainWindow->findChild<QAction *>(latin1(kSections[version.section].selectItem)))
            select->trigger();
        const QString name = sectionName(version.section);
        // Drops the first word, as the name is filled in apart: "FUNC saved at 14:02:37" becomes
        // "saved at 14:02:37". This counts on section names without spaces.
        const QString which = versionHeading(version, true).section(QLatin1Char(' '), 1);
        say({});
        // Watched only after the replacement, whose own changes would otherwise count as an edit.
        m_editorTexts->watch(version.section, editor->document(), text, true);
        // The text is worked out again at each change, so Undo can turn it to the second wording
        // and Redo back. Section, name and heading are copied, as `version` ends with this
        // function.
        follow([this, section = version.section, name, which] {
            return m_editorTexts->holds(section)
                ? tr("%1 in the editor holds the version %2 now: Undo takes it back, a save keeps it.").arg(name, which)
                : tr("%1 in the editor no longer holds the version %2.").arg(name, which);
        });
    });
}

// Each section that differs from what the last good compile compiled opens
// a Compare window; the others are named.
void LocalHistoryWindow::compareWithLastGoodCompile()
{
    if (!historyIsCurrent())
        return;
    runReportingErrors(this, [this] {
        const std::optional<CompiledVersions> compile = m_history->lastGoodCompile();
        if (!compile) {
            say(tr("No compile has ended with exit code 0 yet."));
            return;
        }
        const QString when = versionTime(compile->time, QDate::currentDate(), false);
        // The exchange empties the list, so the new windows step down from 0 again. A window
        // deleted meanwhile is a null QPointer and is passed over.
        for (const QPointer<QWidget> &window : std::exchange(m_sinceCompileWindows, {})) {
            if (window)
                window->close();
        }
        // Before the loop: say() stops every watch and would end those started in it.
        say({});
        for (std::size_t i = 0; i < kSectionCount; ++i) {
            const std::optional<HistoryVersion> &compiled = compile->sections[i];
            SectionEditor *editor = editorOf(i);
            const QString editorText = editor->document()->toRawText();
            // A section without a compiled version is compared with an empty text, so an empty
            // editor counts as unchanged.
            const QString compiledText = compiled ? textOf(*compiled) : QString();
            const bool unchanged = sameSectionText(editorText, compiledText);
            // A changed section is watched as well: once edits bring the compiled text back, the
            // status names it among the unchanged.
            m_editorTexts->watch(i, editor->document(), compiledText, unchanged);
            if (unchanged)
                continue;
            const QString heading = compiled ? versionHeading(*compiled, false)
                                             : tr("%1 had no file at the compile at %2").arg(sectionName(i), when);
            // Each one a title bar lower than the one before, so that all show.
            m_sinceCompileWindows.emplace_back(
                CompareWindow::open(editor, {compareTitle(i), heading, editorHeading(i), compiledText, editorText},
                                    {.stepsDown = int(m_sinceCompileWindows.size())}));
        }
        follow([this, when] {
            QStringList unchanged;
            for (std::size_t i = 0; i < kSectionCount; ++i) {
                if (m_editorTexts->holds(i))
                    unchanged << sectionName(i);
            }
            return unchanged.isEmpty()
                ? tr("Every section changed since the compile at %1.").arg(when)
                : tr("Unchanged since the compile at %1: %2.").arg(when, unchanged.join(QStringLiteral(", ")));
        });
    });
}

// A read ends in one of three ways: text alone is returned, text with a problem is returned after
// the problem is shown, and no text throws, with the problem's message or else a general one.
// Callers thus never go on without a text.
QString LocalHistoryWindow::textOf(const HistoryVersion &version)
{
    LocalHistory::Read read = m_history->read(version);
    if (!read.text) {
        throw std::runtime_error(read.problem ? read.problem->message
                                              : tr("The text of %1 could not be read")
                                                    .arg(versionHeading(version, true))
                                                    .toStdString());
    }
    if (read.problem)
        showErrorBox(this, QString::fromStdString(read.problem->message));
    return stringOf(read.text->editorText());
}

SectionEditor *LocalHistoryWindow::editorOf(std::size_t section) const
{
    // Found by object name at any depth below the main window. A missing editor is an error in the
    // program, not in its input, so it throws logic_error, and callers need no null check.
    auto *editor = m_mainWindow->findChild<SectionEditor *>(latin1(kSections[section].editor));
    if (!editor)
        throw std::logic_error("no editor for " + std::string(kSections[section].name));
    return editor;
}

void LocalHistoryWindow::say(const QString &text)
{
    m_statusTellsState = false;
    m_editorTexts->stopAll();
    m_followedStatus = nullptr;
    m_status->setText(text);
}

// Shows the first wording at once; later ones come with EditorTextWatch::changed. The function has
// to own what it uses, as it is called long after the action has returned.
void LocalHistoryWindow::follow(std::function<QString()> status)
{
    m_followedStatus = std::move(status);
    showFollowedStatus();
}

void LocalHistoryWindow::showFollowedStatus()
{
    // There is no function before the first follow() or after a say(), and calling an empty
    // std::function throws.
    if (m_followedStatus)
        m_status->setText(m_followedStatus());
}

} // namespace quellmark

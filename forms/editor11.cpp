#include "editor11.h"
#include "ui_editor11.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFontInfo>
#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTextDocument>

#include "about.h"
#include "compile_command.h"
#include "compiler_messages.h"
#include "edit_commands.h"
#include "edit_recovery.h"
#include "editor_zoom.h"
#include "error_display.h"
#include "held_keys.h"
#include "latin1.h"
#include "licenses_dialog.h"
#include "listed_names.h"
#include "local_history_command.h"
#include "message_marks.h"
#include "outside_changes.h"
#include "plain_tool_tip.h"
#include "recent_folders.h"
#include "saved_comparison.h"
#include "section_editor.h"
#include "section_history.h"
#include "shortcuts_window.h"
#include "source_reference.h"
#include "status_strip.h"
#include "tab_marks.h"
#include "unstorable_character.h"
#include "utf16_text.h"
#include "window_keys.h"

using namespace quellmark;

namespace {

template<typename T>
T *childNamed(QObject *parent, std::string_view name)
{
    T *child = parent->findChild<T *>(latin1(name));
    Q_ASSERT_X(child, "TForm1", name.data());
    return child;
}

} // namespace

TForm1::TForm1(QWidget *parent, FolderChooser chooseFolder)
    : QMainWindow(parent)
    , ui(new Ui::TForm1)
    , m_chooseFolder(std::move(chooseFolder))
{
    ui->setupUi(this);
    // Form files keep font sizes in points only; the window is laid out for
    // 13-pixel characters.
    QFont windowFont = font();
    windowFont.setPixelSize(13);
    // Control bytes show as control pictures (U+2400...), which the designed
    // font and the one the system puts in its place lack: the fonts after
    // them have them, on Windows and on Linux.
    windowFont.setFamilies({windowFont.family(), QFontInfo(windowFont).family(), QStringLiteral("Segoe UI Symbol"),
                            QStringLiteral("Symbola")});
    setFont(windowFont);
    // Form files give a main window its size but not its place.
    move(233, 123);
    // The icon's resource lives in a static library, which the linker would drop unasked.
    Q_INIT_RESOURCE(forms);
    setWindowIcon(QIcon(QStringLiteral(":/icons/quellmark.xpm")));
    // Tab labels light up under the mouse.
    ui->PageControl1->tabBar()->setAttribute(Qt::WA_Hover);
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const Section &section = kSections[i];
        m_sections[i] = {childNamed<QWidget>(this, section.sheet), childNamed<SectionEditor>(this, section.editor),
                         childNamed<QAction>(this, section.selectItem)};
        m_commands[i] = {childNamed<QAction>(this, section.revertItem), childNamed<QAction>(this, section.saveItem)};
    }
    m_commands[kAllRow] = {childNamed<QAction>(this, kRevertAllItem), childNamed<QAction>(this, kSaveAllItem)};
    auto *messages = new CompilerMessages(this);
    m_compile = new CompileCommand(this, *messages);
    // The compiler's messages marked in the editors' margins; going to one goes to its mark.
    new MessageMarks(*messages, this, [this](const SourceReference &reference) { showSourceReference(reference); });
    // Undo, the clipboard, find and replace, go to line: the window owns them.
    new EditCommands(*ui, this);
    // Save, Compile, the tabs, the compiler's messages and line ends from the keyboard.
    new WindowKeys(*ui, this, *messages);
    // Keys meant for the system's own dialogs, as the save dialog's Return, land in no editor.
    dropKeysMeantForSystemDialogs(this);
    // Larger and smaller text in the editors, kept for the next start.
    new EditorZoom(this);
    // File > Recent Mission Folders, each opened as Open Mission Folder does.
    m_recentFolders = new RecentFolders(this, ui->File1, ui->OpenMissionFolder,
                                        [this](const FolderChooser &choose) { openMission(choose); });
    // File > Compare with Saved, after the Revert and Save menus.
    new SavedComparison(this, ui->File1, ui->Compile, m_workspace);
    // Help > Keyboard Shortcuts.
    ShortcutsWindow::addMenuItem(ui->help, ui->About, this, ui->Edit1);
    // Other programs' changes to the section files: seen at once, never overwritten unasked.
    m_outsideChanges = new OutsideChanges(this, m_workspace, *this);
    // Copies of unsaved edits, kept against a crash and offered back at the next start.
    m_recovery = new EditRecovery(this, m_workspace, *this);
    // Every version of each section the window sees, and what each compile compiled.
    m_history = new SectionHistory(this, m_workspace, *m_recovery, *m_outsideChanges, *m_compile);
    // File > Local History..., after Compare with Saved: the versions listed, compared and restored.
    new LocalHistoryCommand(this, ui->File1, ui->Compile, m_workspace, *m_history);
    // Where the author is: the mission, the caret, what is not saved, and which tabs need a look.
    new StatusStrip(*ui, m_workspace);
    new TabMarks(ui->PageControl1, *m_outsideChanges);
    FormCreate();
}

TForm1::~TForm1() = default;

bool TForm1::startRefused() const
{
    return m_recovery->openingRefused();
}

void TForm1::setAboutBox(TAboutBox *aboutBox)
{
    m_aboutBox = aboutBox;
}

void TForm1::FormCreate()
{
    runReportingErrors(this, [&] {
        const bool missionHere = holdsAnySectionFile(QDir::currentPath()) ? m_recovery->mayOpen(QDir::currentPath())
                                                                          : enterChosenFolder(m_chooseFolder);
        if (startRefused())
            return;
        takeWorkingFolder();
        if (missionHere)
            loadSections();
    });
}

void TForm1::openMissionFolder()
{
    openMission(m_chooseFolder);
}

// Loads another mission as at start-up, in place of the one open, from the
// folder that `choose` gives.
void TForm1::openMission(const FolderChooser &choose)
{
    if (!m_compile->confirmLeavingRunningCompile() || !maySaveBeforeOpening())
        return;
    runReportingErrors(this, [&] {
        if (!enterChosenFolder(choose))
            return;
        m_compile->stopRunningCompile();
        for (const SectionView &section : m_sections)
            section.editor->loadFileText({});
        markLoaded(*this);
        takeWorkingFolder();
        loadSections();
    });
}

// The chosen folder becomes the process's current folder, until the working
// folder is taken from it. The chooser starts in the open mission's folder,
// at start-up in the one the program was started in. False when the author
// cancels.
bool TForm1::enterChosenFolder(const FolderChooser &choose)
{
    const std::string &open = m_workspace.workingFolder();
    const QString folder = choose(this, open.empty() ? QDir::currentPath() : QString::fromStdString(open));
    if (folder.isEmpty() || !m_recovery->mayOpen(folder))
        return false;
    if (!QDir::setCurrent(folder))
        throw std::runtime_error(
            tr("Cannot open the folder %1").arg(QDir::toNativeSeparators(folder)).toStdString());
    return true;
}

// Each tab names the file it holds, so that the open mission shows without
// changing the caption.
void TForm1::takeWorkingFolder()
{
    const auto leave = qScopeGuard(leaveMissionFolder);
    m_compile->forgetMission();
    m_workspace.takeWorkingFolder();
    m_outsideChanges->watchWorkingFolder();
    m_recovery->takeWorkingFolder();
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const std::string path = sectionPath(m_workspace.workingFolder(), kSections[i]);
        ui->PageControl1->setTabToolTip(ui->PageControl1->indexOf(m_sections[i].sheet),
                                        plainToolTip(QDir::toNativeSeparators(QString::fromStdString(path))));
    }
    ui->PageControl1->setCurrentWidget(m_sections[0].sheet);
}

void TForm1::loadSections()
{
    m_recentFolders->add(QString::fromStdString(m_workspace.workingFolder()));
    // Copies of unsaved edits are offered even when a file could not be read.
    const auto offerCopies = qScopeGuard([this] { m_recovery->offerCopies(); });
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        m_workspace.bind(i);
        loadInto(i);
    }
    markLoaded(*this);
}

// Reads the section's file into its emptied editor; a read that fails
// part-way leaves the lines read before the failure.
void TForm1::loadInto(std::size_t index)
{
    SectionEditor *editor = m_sections[index].editor;
    const QScopedValueRollback loading(m_loading, true);
    editor->loadFileText({});
    try {
        editor->loadFileText(m_workspace.read(index));
    } catch (const SectionReadError &error) {
        editor->loadFileText(error.linesRead());
        throw;
    }
}

void TForm1::writeFrom(std::size_t index)
{
    // Read from the document: toPlainText() would turn no-break spaces into blanks.
    const QString text = m_sections[index].editor->document()->toRawText();
    std::vector<std::string> keptLeftovers;
    try {
        keptLeftovers = m_workspace.write(index, viewOf(text));
    } catch (const UnmappableCharacter &error) {
        stopAtUnstorableCharacter(index, *m_sections[index].editor, error,
                                  [this](const SourceReference &place) { showSourceReference(place); });
    }
    for (const std::string &leftover : keptLeftovers)
        showErrorBox(this, QString::fromStdString(keptLeftoverMessage(index, leftover)));
}

// The file's text in place of the editor's, as one step that Undo takes
// back; a read that fails leaves the editor's text and the section as they were.
void TForm1::reloadInto(std::size_t index)
{
    m_history->keepEdits(index, HistoryEvent::BeforeRevert);
    const EditorText text = m_workspace.reread(index);
    const QScopedValueRollback loading(m_loading, true);
    static_cast<SectionEditor *>(m_sections[index].editor)->takeFileText(text);
}

void TForm1::revertSection(std::size_t index)
{
    runReportingErrors(this, [&] {
        reloadInto(index);
        markSectionClean(*this, index);
    });
}

void TForm1::saveSection(std::size_t index)
{
    runReportingErrors(this, [&] {
        if (!m_outsideChanges->mayOverwrite(index))
            return;
        writeFrom(index);
        markSectionClean(*this, index);
    });
}

void TForm1::revertAll()
{
    runReportingErrors(this, [&] {
        for (std::size_t i = 0; i < kSectionCount; ++i)
            reloadInto(i);
        markAllClean(*this);
    });
}

void TForm1::saveAll()
{
    runReportingErrors(this, [&] {
        if (!m_outsideChanges->mayOverwriteAll())
            return;
        for (std::size_t i = 0; i < kSectionCount; ++i)
            writeFrom(i);
        markAllClean(*this);
    });
}

void TForm1::RevertCRCClick() { revertSection(0); }
void TForm1::RevertFLGSClick() { revertSection(1); }
void TForm1::RevertFUNCClick() { revertSection(2); }
void TForm1::revertstartClick() { revertSection(3); }
void TForm1::revertSECTORClick() { revertSection(4); }
void TForm1::revartallClick() { revertAll(); }

void TForm1::SaveCRCClick() { saveSection(0); }
void TForm1::SaveFLGSClick() { saveSection(1); }
void TForm1::SaveFUNCClick() { saveSection(2); }
void TForm1::savestartClick() { saveSection(3); }
void TForm1::savesectorClick() { saveSection(4); }
void TForm1::saveallClick() { saveAll(); }

void TForm1::CRCtxtChange() { sectionTextChanged(0); }
void TForm1::FLGStxtChange() { sectionTextChanged(1); }
void TForm1::FUNCtxtChange() { sectionTextChanged(2); }
void TForm1::STARTtxtChange() { sectionTextChanged(3); }
void TForm1::SECTORtxtChange() { sectionTextChanged(4); }

// Lines that a load appends are the file's, not the author's edits.
void TForm1::sectionTextChanged(std::size_t index)
{
    markChanged(*this, index);
    if (!m_loading)
        m_workspace.noteEdit(index);
}

void TForm1::CRC1Click() { selectSection(0); }
void TForm1::FLGS1Click() { selectSection(1); }
void TForm1::FUNC1Click() { selectSection(2); }
void TForm1::START1Click() { selectSection(3); }
void TForm1::SECTOR1Click() { selectSection(4); }

void TForm1::selectSection(std::size_t index)
{
    m_sections[index].select->setChecked(true);
    ui->PageControl1->setCurrentWidget(m_sections[index].sheet);
}

// Where a compiler message points: the section's tab, the caret on the line
// (and column) it names, the editor in front with the focus.
void TForm1::showSourceReference(const SourceReference &reference)
{
    selectSection(reference.section);
    SectionEditor *editor = m_sections[reference.section].editor;
    editor->goToLine(reference.line, reference.column);
    activateWindow();
    editor->setFocus();
}

void TForm1::QuitClick()
{
    close();
}

void TForm1::AboutClick()
{
    if (m_aboutBox)
        m_aboutBox->exec();
}

void TForm1::showLicenses()
{
    LicensesDialog licenses(this);
    licenses.exec();
}

void TForm1::setEnabled(std::size_t row, Command command, bool enabled)
{
    m_commands[row][std::size_t(command)]->setEnabled(enabled);
}

bool TForm1::isEnabled(std::size_t row, Command command) const
{
    return m_commands[row][std::size_t(command)]->isEnabled();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// The page control and the editors follow the window's outer size.
void TForm1::FormResize()
{
    const QSize outer = frameGeometry().size();
    QTabWidget *pages = ui->PageControl1;
    pages->resize(std::max(outer.width() - 12, 0), std::max(outer.height() - 60, 0));
    for (const SectionView &section : m_sections)
        section.editor->resize(std::max(pages->width() - 13, 0), std::max(pages->height() - 38, 0));
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_compile->confirmLeavingRunningCompile() && maySaveBeforeQuitting()) {
        m_compile->stopRunningCompile();
        m_recovery->discardCopies();
        m_history->finishBeforeLeaving();
        event->accept();
    } else {
        event->ignore();
    }
}

// With unsaved edits, quitting or opening another mission asks first, as
// any editor does.
bool TForm1::maySaveBeforeQuitting()
{
    return maySaveBefore(tr("Save all sections before quitting?"), tr("Quit without saving"));
}

bool TForm1::maySaveBeforeOpening()
{
    return maySaveBefore(tr("Save all sections before opening another mission folder?"), tr("Open without saving"));
}

bool TForm1::maySaveBefore(const QString &question, const QString &leaveWithoutSaving)
{
    QStringList changed;
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        if (isEnabled(i, Command::Save))
            changed << latin1(kSections[i].name);
    }
    // Sections saved or reverted one by one leave the All commands enabled
    // with nothing unsaved.
    if (changed.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    tr("The edits in %1 are not saved.").arg(listedNames(changed)), QMessageBox::NoButton, this);
    box.setInformativeText(question);
    box.setStandardButtons(QMessageBox::SaveAll | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::SaveAll);
    box.button(QMessageBox::Discard)->setText(leaveWithoutSaving);
    switch (box.exec()) {
    case QMessageBox::SaveAll:
        saveAll();
        return !hasUnsavedEdits(*this);
    case QMessageBox::Discard:
        m_recovery->dropEdits();
        return true;
    default:
        return false;
    }
}

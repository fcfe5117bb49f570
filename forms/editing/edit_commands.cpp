#include "edit_commands.h"
#include "ui_editor11.h"

#include <QApplication>
#include <QTextDocument>

#include "find_dialog.h"
#include "go_to_line_dialog.h"
#include "section_editor.h"

using namespace quellmark;

namespace {

const QKeySequence kGoToLineKey(Qt::CTRL | Qt::Key_G);
const QKeySequence kReplaceKey(Qt::CTRL | Qt::Key_H);

// Some platforms bind a second key to Find Next that Go to Line owns here;
// a key bound twice would do neither.
QList<QKeySequence> findNextKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::FindNext);
    keys.removeAll(kGoToLineKey);
    return keys;
}

// Ctrl+H on every system, beside the system's own key: some bind none.
QList<QKeySequence> replaceKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Replace);
    if (!keys.contains(kReplaceKey))
        keys.append(kReplaceKey);
    return keys;
}

} // namespace

EditCommands::EditCommands(const Ui::TForm1 &ui, QMainWindow *window)
    : QObject(window)
    , m_window(window)
    , m_pages(ui.PageControl1)
    , m_undo(ui.Undo)
    , m_redo(ui.Redo)
    , m_cut(ui.Cut)
    , m_copy(ui.Copy)
    , m_findNext(ui.FindNext)
    , m_findPrevious(ui.FindPrevious)
{
    bindKeys(ui);
    bindEditing(ui);
    bindSearching(ui);
    followEditorOnScreen();
}

void EditCommands::bindKeys(const Ui::TForm1 &ui)
{
    ui.Undo->setShortcuts(QKeySequence::Undo);
    ui.Redo->setShortcuts(QKeySequence::Redo);
    ui.Cut->setShortcuts(QKeySequence::Cut);
    ui.Copy->setShortcuts(QKeySequence::Copy);
    ui.Paste->setShortcuts(QKeySequence::Paste);
    ui.SelectAll->setShortcuts(QKeySequence::SelectAll);
    ui.Find->setShortcuts(QKeySequence::Find);
    ui.FindNext->setShortcuts(findNextKeys());
    ui.FindPrevious->setShortcuts(QKeySequence::FindPrevious);
    ui.Replace->setShortcuts(replaceKeys());
    ui.GoToLine->setShortcut(kGoToLineKey);
}

void EditCommands::bindEditing(const Ui::TForm1 &ui)
{
    connect(ui.Undo, &QAction::triggered, this, [this] { currentEditor()->undo(); });
    connect(ui.Redo, &QAction::triggered, this, [this] { currentEditor()->redo(); });
    connect(ui.Cut, &QAction::triggered, this, [this] { currentEditor()->cut(); });
    connect(ui.Copy, &QAction::triggered, this, [this] { currentEditor()->copy(); });
    connect(ui.Paste, &QAction::triggered, this, [this] { currentEditor()->paste(); });
    connect(ui.SelectAll, &QAction::triggered, this, [this] { currentEditor()->selectAll(); });
    connect(ui.GoToLine, &QAction::triggered, this, &EditCommands::goToLine);
}

void EditCommands::bindSearching(const Ui::TForm1 &ui)
{
    connect(ui.Find, &QAction::triggered, this, [this] { findDialog()->showForFind(); });
    connect(ui.Replace, &QAction::triggered, this, [this] { findDialog()->showForReplace(); });
    connect(ui.FindNext, &QAction::triggered, this, [this] { find(SearchDirection::Forward); });
    connect(ui.FindPrevious, &QAction::triggered, this, [this] { find(SearchDirection::Backward); });
}

// Undo, Redo, Cut and Copy are enabled as the editor on screen allows, and
// follow the tabs as they turn. The documents tell of undo, redo and the
// changes that may take a selection away: a section is loaded with its
// editor's own signals blocked.
void EditCommands::followEditorOnScreen()
{
    for (QPlainTextEdit *editor : editors()) {
        const QTextDocument *document = editor->document();
        connect(document, &QTextDocument::undoAvailable, this, &EditCommands::enableEditingItems);
        connect(document, &QTextDocument::redoAvailable, this, &EditCommands::enableEditingItems);
        connect(document, &QTextDocument::contentsChange, this, &EditCommands::enableEditingItems);
        connect(editor, &QPlainTextEdit::copyAvailable, this, &EditCommands::enableEditingItems);
    }
    connect(m_pages, &QTabWidget::currentChanged, this, &EditCommands::enableEditingItems);
    enableEditingItems();
}

void EditCommands::enableEditingItems()
{
    const SectionEditor *editor = currentEditor();
    m_undo->setEnabled(editor->document()->isUndoAvailable());
    m_redo->setEnabled(editor->document()->isRedoAvailable());
    const bool selected = editor->textCursor().hasSelection();
    m_cut->setEnabled(selected);
    m_copy->setEnabled(selected);
}

// Made when first needed: its widgets would cost every start-up.
FindDialog *EditCommands::findDialog()
{
    if (m_findDialog)
        return m_findDialog;
    m_findDialog = new FindDialog(m_window);
    // Find Next and Previous work from the dialog too.
    m_findDialog->addActions({m_findNext, m_findPrevious});
    connect(m_findDialog, &FindDialog::findRequested, this, &EditCommands::find);
    connect(m_findDialog, &FindDialog::replaceRequested, this, &EditCommands::replace);
    connect(m_findDialog, &FindDialog::replaceAllRequested, this, &EditCommands::replaceAll);
    return m_findDialog;
}

// The editors in tab order.
QList<QPlainTextEdit *> EditCommands::editors() const
{
    QList<QPlainTextEdit *> editors;
    for (int i = 0; i < m_pages->count(); ++i)
        editors << m_pages->widget(i)->findChild<SectionEditor *>();
    return editors;
}

SectionEditor *EditCommands::currentEditor() const
{
    return m_pages->currentWidget()->findChild<SectionEditor *>();
}

QList<QPlainTextEdit *> EditCommands::searchScope()
{
    return findDialog()->allSections() ? editors() : QList<QPlainTextEdit *>{currentEditor()};
}

// Find Next and Previous from the menu, before anything was asked for,
// open the dialog instead.
bool EditCommands::queryReady()
{
    if (findDialog()->checkQuery())
        return true;
    m_findDialog->showForFind();
    return false;
}

void EditCommands::find(SearchDirection direction)
{
    if (!queryReady())
        return;
    const QList<QPlainTextEdit *> scope = searchScope();
    const qsizetype current = scope.size() == 1 ? 0 : m_pages->currentIndex();
    const qsizetype found = TextSearch(m_findDialog->query()).find(scope, current, direction, m_pendingMatches);
    if (found < 0) {
        m_findDialog->showResult(tr("Not found."));
        QApplication::beep();
        return;
    }
    m_findDialog->showResult({});
    if (scope.size() > 1)
        m_pages->setCurrentIndex(int(found));
    m_findDialog->stayClearOf(currentEditor()->selectionArea());
}

void EditCommands::replace()
{
    TextSearch(m_findDialog->query()).replaceSelection(currentEditor(), m_findDialog->replacement(), m_pendingMatches);
    find(SearchDirection::Forward);
}

void EditCommands::replaceAll()
{
    const TextSearch search(m_findDialog->query());
    int count = 0;
    for (QPlainTextEdit *editor : searchScope())
        count += search.replaceAll(editor->document(), m_findDialog->replacement());
    m_findDialog->showResult(count == 1 ? tr("Replaced 1 match.") : tr("Replaced %1 matches.").arg(count));
}

void EditCommands::goToLine()
{
    SectionEditor *editor = currentEditor();
    GoToLineDialog dialog(editor->currentLine(), editor->blockCount(), m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    editor->goToLine(dialog.line());
    editor->setFocus();
}

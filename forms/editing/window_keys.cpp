/*
 * Adds window-wide shortcuts as actions that no menu shows, and filters the key presses of the
 * section editors. A shortcut either triggers an existing menu action, steps through the
 * compiler's messages or turns the tabs. The filter takes Shift+Enter and Ctrl+Tab before an
 * editor can act on them, and passes on the rest.
 */
#include "window_keys.h"
#include "ui_editor11.h"

#include <QKeyEvent>

#include "command_chords.h"
#include "compiler_messages.h"
#include "latin1.h"
#include "section_editor.h"
#include "sections.h"

namespace quellmark {

WindowKeys::WindowKeys(const Ui::TForm1 &ui, QMainWindow *window, CompilerMessages &messages)
    : QObject(window)
    , m_window(window)
    , m_pages(ui.PageControl1)
{
    connect(addKey(tr("Save Section"), QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered, this,
            &WindowKeys::saveSectionOnScreen);
    connect(addKey(tr("Save All Sections"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)), &QAction::triggered,
            ui.saveall, &QAction::trigger);
    connect(addKey(tr("Compile"), QKeySequence(Qt::Key_F9)), &QAction::triggered, ui.Compile, &QAction::trigger);
    connect(addKey(tr("Next Tab"), QKeySequence(Qt::CTRL | Qt::Key_PageDown)), &QAction::triggered, this,
            [this] { turnTab(1); });
    connect(addKey(tr("Previous Tab"), QKeySequence(Qt::CTRL | Qt::Key_PageUp)), &QAction::triggered, this,
            [this] { turnTab(-1); });
    connect(addKey(tr("Next Message"), QKeySequence(Qt::Key_F4)), &QAction::triggered, &messages,
            [&messages] { messages.step(MessageStep::Next); });
    connect(addKey(tr("Previous Message"), QKeySequence(Qt::SHIFT | Qt::Key_F4)), &QAction::triggered, &messages,
            [&messages] { messages.step(MessageStep::Previous); });
    // Only editors that exist by now get the filter, so the form must be set up before this object
    // is made.
    for (SectionEditor *editor : m_pages->findChildren<SectionEditor *>())
        editor->installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Left to itself, the editor would put a line separator inside the same block for Shift+Enter.
    // A new block keeps block numbers equal to line numbers.
    if (enter && key->modifiers() & Qt::ShiftModifier && !isCommandChord(*key)) {
        static_cast<QPlainTextEdit *>(watched)->textCursor().insertBlock();
        return true;
    }
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // Shift+Tab arrives as Key_Backtab, so that key alone tells the direction.
    if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        turnTab(key->key() == Qt::Key_Backtab ? -1 : 1);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QAction *WindowKeys::addKey(const QString &text, const QKeySequence &key)
{
    // The window owns the action, and a shortcut works only once its action is added to a widget.
    auto *action = new QAction(text, m_window);
    action->setShortcut(key);
    m_window->addAction(action);
    return action;
}

// The Save item of the section whose tab is in front.
void WindowKeys::saveSectionOnScreen()
{
    // The page's object name is the key that finds its section in the table.
    const QString sheet = m_pages->currentWidget()->objectName();
    for (const Section &section : kSections) {
        if (sheet == latin1(section.sheet))
            m_window->findChild<QAction *>(latin1(section.saveItem))->trigger();
    }
}

// As Ctrl+Tab: round, past the last tab to the first.
void WindowKeys::turnTab(int step)
{
    // Adding the count keeps the sum from going negative: with five tabs, one step back from tab 0
    // gives (0 - 1 + 5) % 5 = 4.
    m_pages->setCurrentIndex((m_pages->currentIndex() + step + m_pages->count()) % m_pages->count());
}

} // namespace quellmark

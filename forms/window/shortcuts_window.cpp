#include "shortcuts_window.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

struct Row
{
    QString keys;
    QString command;
};

// Beside the usual keys, Qt binds some that few keyboards have: F13 and up
// (Sun's Undo, Copy, Paste and Cut) and keys of their own for such
// commands. Qt numbers the keys of an ordinary keyboard below the rest: the
// characters, and Escape up to F12 with the editing, arrow and lock keys.
bool isOnOrdinaryKeyboards(const QKeySequence &key)
{
    for (int i = 0; i < key.count(); ++i) {
        if (key[i].key() > Qt::Key_F12)
            return false;
    }
    return true;
}

// Only the keys a person presses are listed; the others still work.
QString keysOf(const QList<QKeySequence> &keys)
{
    QStringList texts;
    for (const QKeySequence &key : keys) {
        if (isOnOrdinaryKeyboards(key))
            texts << key.toString(QKeySequence::NativeText);
    }
    return texts.join(QStringLiteral(", "));
}

// A command that has keys of several kinds shows them in one row.
void addRow(QList<Row> &rows, const Row &added)
{
    for (Row &row : rows) {
        if (row.command == added.command) {
            row.keys += QStringLiteral(", ") + added.keys;
            return;
        }
    }
    rows.append(added);
}

void addKeyedItems(QList<Row> &rows, const QList<QAction *> &items)
{
    for (const QAction *item : items) {
        const QString keys = keysOf(item->shortcuts());
        if (!keys.isEmpty())
            addRow(rows, {keys, item->iconText()});
    }
}

// The keys that no item holds: the editors', the output window's and the
// Compare window's own.
QList<Row> keysOfTheirOwn()
{
    return {
        {ShortcutsWindow::tr("Ctrl+Tab"), ShortcutsWindow::tr("Next Tab")},
        {ShortcutsWindow::tr("Ctrl+Shift+Tab"), ShortcutsWindow::tr("Previous Tab")},
        {ShortcutsWindow::tr("Shift+Enter"), ShortcutsWindow::tr("New Line, as Enter")},
        {ShortcutsWindow::tr("Ctrl+Wheel"), ShortcutsWindow::tr("Larger or Smaller Text")},
        {ShortcutsWindow::tr("Enter, Double-click"), ShortcutsWindow::tr("Go to the Message's Line (Compiler output)")},
        {ShortcutsWindow::tr("F7"), ShortcutsWindow::tr("Next Change (Compare window)")},
        {ShortcutsWindow::tr("Shift+F7"), ShortcutsWindow::tr("Previous Change (Compare window)")},
        {ShortcutsWindow::tr("Esc"), ShortcutsWindow::tr("Close (Compare window)")},
    };
}

} // namespace

void ShortcutsWindow::addMenuItem(QMenu *helpMenu, QAction *before, QMainWindow *window, QMenu *editMenu)
{
    auto *item = new QAction(tr("Keyboard Shortcuts..."), helpMenu);
    item->setObjectName(QStringLiteral("KeyboardShortcuts"));
    item->setMenuRole(QAction::NoRole);
    helpMenu->insertAction(before, item);
    // Made at the first use, kept for the next.
    ShortcutsWindow *shown = nullptr;
    connect(item, &QAction::triggered, window, [=]() mutable {
        if (!shown)
            shown = new ShortcutsWindow(window, editMenu);
        shown->show();
        shown->raise();
        shown->activateWindow();
    });
}

ShortcutsWindow::ShortcutsWindow(QMainWindow *window, QMenu *editMenu)
    : QDialog(window)
{
    setObjectName(QStringLiteral("ShortcutsWindow"));
    setWindowTitle(tr("Keyboard Shortcuts"));
    QList<Row> rows;
    addKeyedItems(rows, editMenu->actions());
    addKeyedItems(rows, window->actions());
    for (const Row &row : keysOfTheirOwn())
        addRow(rows, row);

    auto *table = new QTableWidget(int(rows.size()), 2, this);
    table->setObjectName(QStringLiteral("ShortcutsTable"));
    table->setHorizontalHeaderLabels({tr("Keys"), tr("Command")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    for (int row = 0; row < int(rows.size()); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(rows[row].keys));
        table->setItem(row, 1, new QTableWidgetItem(rows[row].command));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(table->horizontalHeader()->length() + 60, 420);
}

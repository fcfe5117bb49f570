#pragma once

#include <QDialog>

class QAction;
class QMainWindow;
class QMenu;

// Help > Keyboard Shortcuts: every key of the program in one small window,
// read from the items and keys themselves, made when first asked for.
class ShortcutsWindow : public QDialog
{
    Q_OBJECT

public:
    // Puts the item into `helpMenu` before `before`.
    static void addMenuItem(QMenu *helpMenu, QAction *before, QMainWindow *window, QMenu *editMenu);

private:
    ShortcutsWindow(QMainWindow *window, QMenu *editMenu);
};

#pragma once

#include <QObject>

class QAction;
class QKeySequence;
class QMainWindow;
class QTabWidget;

namespace Ui {
class TForm1;
}

namespace quellmark {

class CompilerMessages;

// Keys beside the menus, for the whole window: each triggers a menu item,
// whose messages and enabled state hold for the key as for the item, and
// the items themselves keep no key. The tabs turn and the compiler's
// messages are stepped through from here too. In the editors, Enter and
// Shift+Enter both end a line, and Ctrl+Tab turns the tabs too.
class WindowKeys : public QObject
{
    Q_OBJECT

public:
    WindowKeys(const Ui::TForm1 &ui, QMainWindow *window, CompilerMessages &messages);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addKey(const QString &text, const QKeySequence &key);
    void saveSectionOnScreen();
    void turnTab(int step);

    QMainWindow *m_window;
    QTabWidget *m_pages;
};

} // namespace quellmark

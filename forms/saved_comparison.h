#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QTabWidget;

namespace quellmark {

class Workspace;

// File > Compare with Saved: the section on screen against its file as it
// is on disk now, which is what Revert would drop or what another program
// wrote. A missing file compares as an empty one.
class SavedComparison : public QObject
{
    Q_OBJECT

public:
    // The item goes into `fileMenu` before `before`.
    SavedComparison(QMainWindow *window, QMenu *fileMenu, QAction *before, const Workspace &workspace);

private:
    void compare();

    QMainWindow *m_window;
    QTabWidget *m_pages;
    const Workspace &m_workspace;
};

} // namespace quellmark

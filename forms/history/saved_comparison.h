#pragma once

#include <cstddef>

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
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
    void compareShownSection();
    // Throws IoError when the file is there but cannot be read.
    void compareSection(std::size_t section, QPlainTextEdit *editor);

    QMainWindow *m_window;
    QTabWidget *m_pages;
    const Workspace &m_workspace;
};

} // namespace quellmark

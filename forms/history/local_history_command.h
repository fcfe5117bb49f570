#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;

namespace quellmark {

class HistoryAccess;
class LocalHistoryWindow;
class Workspace;

// File > Local History...: opens the window of the open mission's local
// history, made when first asked for, or brings it to front.
class LocalHistoryCommand : public QObject
{
    Q_OBJECT

public:
    // The item goes into `fileMenu` before `before`.
    LocalHistoryCommand(QMainWindow *window, QMenu *fileMenu, QAction *before, const Workspace &workspace,
                        HistoryAccess &access);

    // None before the item was first chosen.
    LocalHistoryWindow *historyWindow() const { return m_historyWindow; }

private:
    void showHistory();

    QMainWindow *m_window;
    const Workspace &m_workspace;
    HistoryAccess &m_access;
    LocalHistoryWindow *m_historyWindow = nullptr;
};

} // namespace quellmark

/*
 * Puts the Local History item into the given menu and, when it is chosen, presents a window that
 * is built once and then reused.
 */
#include "local_history_command.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

#include "local_history_window.h"

namespace quellmark {

LocalHistoryCommand::LocalHistoryCommand(QMainWindow *window, QMenu *fileMenu, QAction *before,
                                         const Workspace &workspace, HistoryAccess &access)
    : QObject(window)
    , m_window(window)
    , m_workspace(workspace)
    , m_access(access)
{
    auto *item = new QAction(tr("Local History..."), window);
    item->setObjectName(QStringLiteral("LocalHistory"));
    fileMenu->insertAction(before, item);
    connect(item, &QAction::triggered, this, &LocalHistoryCommand::showHistory);
}

void LocalHistoryCommand::showHistory()
{
    // The window has m_window as its parent, which owns it; closing only hides it, so the pointer
    // serves the next time.
    if (!m_historyWindow)
        m_historyWindow = new LocalHistoryWindow(m_window, m_workspace, m_access);
    m_historyWindow->present();
}

} // namespace quellmark

#pragma once

#include <functional>

#include <QObject>
#include <QStringList>

#include "mission_folder.h"

class QAction;
class QMenu;
class QWidget;

namespace quellmark {

// File > Recent Mission Folders: the last eight mission folders opened,
// newest first, kept in the user's settings. Choosing one opens it through
// `open`, as Open Mission Folder does with the folder in place of the
// chooser; one that no longer exists is reported and leaves the list.
class RecentFolders : public QObject
{
    Q_OBJECT

public:
    static constexpr int kKept = 8;
    using Open = std::function<void(const FolderChooser &choose)>;

    // The submenu goes into `fileMenu` right after `openItem`; `window`
    // shows the errors.
    RecentFolders(QWidget *window, QMenu *fileMenu, QAction *openItem, Open open);

    // A mission folder was opened: it comes first.
    void add(const QString &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList folders() const;
    void keepOpened();
    void fillMenu();
    void openRecent(const QString &folder);
    void remove(const QString &folder);
    void keep(const QStringList &folders);

    QWidget *m_window;
    QMenu *m_menu;
    Open m_open;
    // The folders opened since the list was last written, newest first.
    QStringList m_opened;
};

} // namespace quellmark

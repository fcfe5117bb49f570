#include "recent_folders.h"

#include <stdexcept>

#include <QEvent>
#include <QFileInfo>
#include <QMenu>

#include "error_display.h"
#include "user_settings.h"

namespace quellmark {

namespace {

const QString kFoldersKey = QStringLiteral("recentMissionFolders");

// A menu item shows an ampersand only doubled.
QString menuText(const QString &folder)
{
    return QString(folder).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

RecentFolders::RecentFolders(QWidget *window, QMenu *fileMenu, QAction *openItem, Open open)
    : QObject(fileMenu)
    , m_window(window)
    , m_menu(new QMenu(tr("Recent Mission Folders"), fileMenu))
    , m_open(std::move(open))
{
    m_menu->setObjectName(QStringLiteral("RecentMissionFolders"));
    const QList<QAction *> items = fileMenu->actions();
    const qsizetype after = items.indexOf(openItem) + 1;
    fileMenu->insertMenu(after < items.size() ? items[after] : nullptr, m_menu);
    // Filled as it opens: reading the settings costs the start-up nothing.
    connect(m_menu, &QMenu::aboutToShow, this, &RecentFolders::fillMenu);
    window->installEventFilter(this);
}

// Writing the settings waits for the disk, which would hold up the first
// frame: the folders opened are written when the list is next shown or
// changed, or when the window closes.
void RecentFolders::add(const QString &folder)
{
    const QString added = canonicalFolder(folder);
    m_opened.removeAll(added);
    m_opened.prepend(added);
}

bool RecentFolders::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        runReportingErrors(m_window, [this] { keepOpened(); });
    return QObject::eventFilter(watched, event);
}

QStringList RecentFolders::folders() const
{
    UserSettings settings;
    QStringList folders = settings.value(kFoldersKey).toStringList();
    settings.check();
    for (const QString &opened : m_opened)
        folders.removeAll(opened);
    return (m_opened + folders).mid(0, kKept);
}

void RecentFolders::keepOpened()
{
    if (!m_opened.isEmpty())
        keep(folders());
}

void RecentFolders::remove(const QString &folder)
{
    QStringList folders = this->folders();
    folders.removeAll(folder);
    keep(folders);
}

void RecentFolders::keep(const QStringList &folders)
{
    UserSettings settings;
    if (settings.value(kFoldersKey).toStringList() != folders) {
        settings.setValue(kFoldersKey, folders);
        settings.sync();
    }
    settings.check();
    m_opened.clear();
}

void RecentFolders::fillMenu()
{
    m_menu->clear();
    QStringList folders;
    if (!runReportingErrors(m_window, [&] {
            keepOpened();
            folders = this->folders();
        })) {
        return;
    }
    for (const QString &folder : std::as_const(folders))
        connect(m_menu->addAction(menuText(folder)), &QAction::triggered, this, [this, folder] { openRecent(folder); });
    m_menu->addSeparator();
    QAction *clearList = m_menu->addAction(tr("Clear List"), this, [this] { runReportingErrors(m_window, [this] { keep({}); }); });
    clearList->setObjectName(QStringLiteral("ClearRecentMissionFolders"));
    clearList->setEnabled(!folders.isEmpty());
}

// Asked for after the question about unsaved edits, as the chooser would be.
void RecentFolders::openRecent(const QString &folder)
{
    m_open([this, folder](QWidget *, const QString &) {
        if (!QFileInfo(folder).isDir()) {
            remove(folder);
            throw std::runtime_error(
                tr("The folder %1 no longer exists. It was taken off the recent mission folders.")
                    .arg(folder)
                    .toStdString());
        }
        return folder;
    });
}

} // namespace quellmark

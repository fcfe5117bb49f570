#include "user_settings.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "file_system.h"
#include "io_error.h"

namespace quellmark {

UserSettings::UserSettings()
    : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quellmark"), QStringLiteral("Quellmark"))
{
    keepPrivate();
}

// QSettings would make its folder and file as the umask says. Made here
// first, they are the author's alone, and stay so: QSettings writes through
// a file that takes the mode of the one it replaces. A file an earlier
// version made is out of others' reach in the folder, made the author's.
void UserSettings::keepPrivate()
{
    FileSystem &fs = privateFileSystem();
    try {
        fs.createFolders(QFileInfo(fileName()).path().toStdString());
        if (!QFileInfo::exists(fileName()))
            fs.close(fs.openToAppend(fileName().toStdString()));
    } catch (const IoError &) {
        // QSettings meets the same failure when it writes, and check() tells it.
    }
}

void ignoreInvalidUserFolders()
{
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        if (qEnvironmentVariableIsSet(variable) && QDir::isRelativePath(qEnvironmentVariable(variable)))
            qunsetenv(variable);
    }
}

void UserSettings::sync()
{
    QSettings::sync();
    m_synced = true;
}

void UserSettings::check() const
{
    if (status() == QSettings::NoError)
        return;
    static QSet<QString> toldUnread;
    if (!m_synced) {
        if (toldUnread.contains(fileName()))
            return;
        toldUnread.insert(fileName());
    }
    const QString problem = status() == QSettings::FormatError
        ? QCoreApplication::translate("UserSettings", "The settings file %1 is damaged")
        : QCoreApplication::translate("UserSettings", "The settings file %1 cannot be read or written");
    throw std::runtime_error(problem.arg(QDir::toNativeSeparators(fileName())).toStdString());
}

} // namespace quellmark

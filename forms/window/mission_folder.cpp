#include "mission_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "sections.h"

namespace quellmark {

QString askForMissionFolder(QWidget *owner, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(owner, QCoreApplication::translate("TForm1", "Open Mission Folder"),
                                             startFolder);
}

bool holdsAnySectionFile(const QString &folder)
{
    const QDir dir(folder);
    for (const Section &section : kSections) {
        const QString fileName = QString::fromUtf8(section.fileName.data(), qsizetype(section.fileName.size()));
        const QFileInfo entry(dir.filePath(fileName));
        // A dangling link still names the section: its load reports what is wrong.
        if (entry.exists() || entry.isSymLink())
            return true;
    }
    return false;
}

QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return QDir::toNativeSeparators(canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical);
}

void leaveMissionFolder()
{
    // Where the program's folder has gone (Linux lets it), the process stays
    // where it is: no harm on a system that holds no current folder open.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
}

} // namespace quellmark

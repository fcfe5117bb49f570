#include "file_looks.h"

#include <QFileSystemWatcher>

namespace quellmark {

FileLooks::FileLooks() = default;

void FileLooks::look(const LookRequest &request)
{
    LookResult result{request.folderEpoch, request.section, request.baseline, {}};
    try {
        result.look = lookAtSectionFile(nativeFileSystem(), request.folder, request.path, request.baseline,
                                        request.lastSeen, request.settling, request.readAnyway);
    } catch (const std::exception &) {
        // Out of memory for a huge file, say: this look tells nothing, and
        // the window still hears that it ended.
        result.look = DiskLook{};
    }
    // A file replaced by a rename drops out of the watch; its successor is watched anew.
    if (result.look.identity)
        watchAgain(QString::fromStdString(request.path));
    emit looked(result);
}

void FileLooks::watch(const QStringList &paths)
{
    if (!m_notices) {
        m_notices = newChangeNotices(this);
        if (!m_notices)
            return;
        connect(m_notices, &QFileSystemWatcher::fileChanged, this, &FileLooks::fileNoticed);
        connect(m_notices, &QFileSystemWatcher::directoryChanged, this, &FileLooks::folderNoticed);
    }
    const QStringList watched = m_notices->files() + m_notices->directories();
    if (!watched.isEmpty())
        m_notices->removePaths(watched);
    for (const QString &path : paths)
        m_notices->addPath(path);
}

void FileLooks::watchAgain(const QString &path)
{
    if (m_notices && !m_notices->files().contains(path))
        m_notices->addPath(path);
}

} // namespace quellmark

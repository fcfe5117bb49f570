#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include <QObject>
#include <QStringList>

#include "disk_baseline.h"
#include "sections.h"

class QFileSystemWatcher;

namespace quellmark {

// A look at one section's file, asked of FileLooks.
struct LookRequest
{
    std::uint64_t folderEpoch = 0;
    std::size_t section = 0;
    std::string folder;
    std::string path;
    DiskBaseline baseline;
    std::optional<FileIdentity> lastSeen;
    std::optional<FileIdentity> settling;
    bool readAnyway = false;
};

struct LookResult
{
    std::uint64_t folderEpoch = 0;
    std::size_t section = 0;
    // What the look compared with, which the section may have left by now.
    DiskBaseline baseline;
    DiskLook look;
};

// Reads and compares section files on a thread of its own, so that a slow
// or vanished network drive never holds up the window; and, where the
// system offers them, forwards its change notifications for the files and
// their folder. Lives on that thread: it is called through queued calls.
class FileLooks : public QObject
{
    Q_OBJECT

public:
    FileLooks();

    void look(const LookRequest &request);
    // Notifications for these paths only, from now on. A file that cannot
    // be watched yet (it is missing) is added again by a later look.
    void watch(const QStringList &paths);

signals:
    void looked(const quellmark::LookResult &result);
    void fileNoticed(const QString &path);
    void folderNoticed();

private:
    void watchAgain(const QString &path);

    QFileSystemWatcher *m_notices = nullptr;
};

// The system's change notifications, or none where watching a folder would
// keep it from being renamed or deleted; then looks find changes alone.
QFileSystemWatcher *newChangeNotices(QObject *parent);

} // namespace quellmark

#include "mission_lock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include "file_system.h"
#include "io_error.h"

namespace quellmark {

namespace {

QString lockPathIn(const QString &recoveryFolder)
{
    return QDir(recoveryFolder).filePath(QStringLiteral("lock"));
}

std::unique_ptr<QLockFile> lockIn(const QString &recoveryFolder)
{
    auto lock = std::make_unique<QLockFile>(lockPathIn(recoveryFolder));
    // A mission stays open for hours: only a holder that is gone makes a lock stale.
    lock->setStaleLockTime(0);
    return lock;
}

// A lock whose holder cannot be read is removed: none that a live program
// still writes, as that program keeps it from being removed until it is done.
bool tookUnreadable(QLockFile &lock)
{
    if (lock.error() != QLockFile::LockFailedError || lock.getLockInfo(nullptr, nullptr, nullptr))
        return false;
    lock.removeStaleLockFile();
    return lock.tryLock(0);
}

// QLockFile creates its file as the umask says; like everything else in the
// data folder, it is the author's alone. Should that fail, the folder, the
// author's alone too, still keeps it from others: the lock holds.
void makePrivate(const QString &recoveryFolder)
{
    QFile::setPermissions(lockPathIn(recoveryFolder), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The recovery folder, made where it is missing. One that cannot be made
// leaves the lock below untaken, which keeps no one out.
void createFolder(const QString &recoveryFolder)
{
    try {
        privateFileSystem().createFolders(recoveryFolder.toStdString());
    } catch (const IoError &) {
        // Reported where the copies are written into it.
    }
}

} // namespace

MissionLock::MissionLock() = default;
MissionLock::~MissionLock()
{
    release();
}
MissionLock::MissionLock(MissionLock &&) noexcept = default;
MissionLock &MissionLock::operator=(MissionLock &&other) noexcept
{
    release();
    m_folder = std::move(other.m_folder);
    m_otherComputer = std::move(other.m_otherComputer);
    m_lock = std::move(other.m_lock);
    return *this;
}

bool MissionLock::take(const QString &recoveryFolder)
{
    release();
    m_folder = recoveryFolder;
    m_otherComputer.clear();
    createFolder(recoveryFolder);
    auto lock = lockIn(recoveryFolder);
    if (lock->tryLock(0) || tookUnreadable(*lock)) {
        makePrivate(recoveryFolder);
        m_lock = std::move(lock);
        return true;
    }
    // A lock that cannot be made at all (no data folder) keeps no one out.
    if (lock->error() != QLockFile::LockFailedError)
        return true;
    QString computer;
    lock->getLockInfo(nullptr, &computer, nullptr);
    if (computer != thisComputersName())
        m_otherComputer = computer;
    return false;
}

bool MissionLock::takeOver()
{
    auto lock = lockIn(m_folder);
    lock->removeStaleLockFile();
    if (!lock->tryLock(0))
        return false;
    makePrivate(m_folder);
    m_lock = std::move(lock);
    m_otherComputer.clear();
    return true;
}

void MissionLock::release()
{
    if (!m_lock)
        return;
    m_lock.reset();
    QDir().rmdir(m_folder);
}

} // namespace quellmark

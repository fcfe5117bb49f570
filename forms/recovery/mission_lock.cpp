#include "mission_lock.h"

#include <QDir>
#include <QLockFile>

namespace quellmark {

namespace {

std::unique_ptr<QLockFile> lockIn(const QString &recoveryFolder)
{
    auto lock = std::make_unique<QLockFile>(QDir(recoveryFolder).filePath(QStringLiteral("lock")));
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
    QDir().mkpath(recoveryFolder);
    auto lock = lockIn(recoveryFolder);
    if (lock->tryLock(0) || tookUnreadable(*lock)) {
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

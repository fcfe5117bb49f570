#include "mission_lock.h"

#include <QDir>
#include <QLockFile>

namespace quellmark {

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
    m_lock = std::move(other.m_lock);
    return *this;
}

bool MissionLock::take(const QString &recoveryFolder)
{
    release();
    QDir().mkpath(recoveryFolder);
    auto lock = std::make_unique<QLockFile>(QDir(recoveryFolder).filePath(QStringLiteral("lock")));
    // A mission stays open for hours: only a holder that is gone makes a lock stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_folder = recoveryFolder;
        m_lock = std::move(lock);
        return true;
    }
    // A lock that cannot be made at all (no data folder) keeps no one out.
    return lock->error() != QLockFile::LockFailedError;
}

void MissionLock::release()
{
    if (!m_lock)
        return;
    m_lock.reset();
    QDir().rmdir(m_folder);
}

} // namespace quellmark

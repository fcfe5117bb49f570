#pragma once

#include <memory>

#include <QString>

class QLockFile;

namespace quellmark {

// Shows that a program works in a mission folder: a lock file in the
// folder's recovery folder, held while the mission is open. A lock whose
// holder has died is taken over.
class MissionLock
{
public:
    MissionLock();
    ~MissionLock();
    MissionLock(MissionLock &&) noexcept;
    MissionLock &operator=(MissionLock &&) noexcept;

    // False when another running program holds the lock.
    bool take(const QString &recoveryFolder);
    bool isHeld() const { return m_lock != nullptr; }
    // Lets go, and removes the recovery folder when nothing else is in it.
    void release();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace quellmark

#pragma once

#include <memory>

#include <QString>

class QLockFile;

namespace quellmark {

// Shows that a program works in a mission folder: a lock file in the
// folder's recovery folder, held while the mission is open. A lock whose
// holder has died is taken over, and so is one that no one can read (left
// empty by a power cut, or garbled).
class MissionLock
{
public:
    MissionLock();
    ~MissionLock();
    MissionLock(MissionLock &&) noexcept;
    MissionLock &operator=(MissionLock &&) noexcept;

    // False when another running program holds the lock, or a program on
    // another computer, which the lock cannot tell alive or dead.
    bool take(const QString &recoveryFolder);
    // After take() failed: the computer named in the lock when it is not
    // this one; empty when a program on this computer holds it.
    const QString &otherComputer() const { return m_otherComputer; }
    // Takes the lock of another computer over; false when that computer
    // still holds it open.
    bool takeOver();
    bool isHeld() const { return m_lock != nullptr; }
    // Lets go, and removes the recovery folder when nothing else is in it.
    void release();

private:
    QString m_folder;
    QString m_otherComputer;
    std::unique_ptr<QLockFile> m_lock;
};

// This computer's name as the lock files that it writes give it.
QString thisComputersName();

} // namespace quellmark

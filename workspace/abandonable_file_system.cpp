#include "abandonable_file_system.h"

#include "io_error.h"

namespace quellmark {

AbandonableFileSystem::AbandonableFileSystem(FileSystem &real)
    : m_real(real)
{
}

void AbandonableFileSystem::abandon() noexcept
{
    const std::lock_guard lock(m_mutex);
    m_abandoned = true;
    for (const std::string &path : m_temporaries)
        m_real.removeQuietly(path);
    m_temporaries.clear();
}

// What an abandoned writer still tries fails as a write that may not be
// done; nobody is told of it.
void AbandonableFileSystem::refuseOnceAbandoned() const
{
    if (m_abandoned)
        throw IoError(io_code::AccessDenied);
}

void AbandonableFileSystem::readFile(const std::string &path, std::string &bytes)
{
    m_real.readFile(path, bytes);
}

void AbandonableFileSystem::peekFile(const std::string &path, std::string &bytes)
{
    m_real.peekFile(path, bytes);
}

void AbandonableFileSystem::peekFileFrom(const std::string &path, std::uint64_t offset, std::string &bytes)
{
    m_real.peekFileFrom(path, offset, bytes);
}

std::string AbandonableFileSystem::saveTarget(const std::string &path)
{
    refuseOnceAbandoned();
    return m_real.saveTarget(path);
}

std::vector<FileSystem::Leftover> AbandonableFileSystem::leftoversOf(const std::string &target)
{
    return m_real.leftoversOf(target);
}

FileSystem::Handle AbandonableFileSystem::createTempBeside(const std::string &target, std::string &tempPath)
{
    refuseOnceAbandoned();
    const Handle file = m_real.createTempBeside(target, tempPath);
    const std::lock_guard lock(m_mutex);
    if (m_abandoned) {
        m_real.removeQuietly(tempPath);
        try {
            m_real.close(file);
        } catch (...) {
            // Abandoned: nothing of it is kept.
        }
        refuseOnceAbandoned();
    }
    m_temporaries.insert(tempPath);
    return file;
}

FileSystem::Handle AbandonableFileSystem::openToAppend(const std::string &path)
{
    refuseOnceAbandoned();
    return m_real.openToAppend(path);
}

void AbandonableFileSystem::write(Handle file, std::string_view bytes)
{
    refuseOnceAbandoned();
    m_real.write(file, bytes);
}

void AbandonableFileSystem::sync(Handle file)
{
    refuseOnceAbandoned();
    m_real.sync(file);
}

void AbandonableFileSystem::close(Handle file)
{
    m_real.close(file);
}

// Not under the lock: a replace waits for the disk, and abandoning never does.
void AbandonableFileSystem::replace(const std::string &from, const std::string &to)
{
    refuseOnceAbandoned();
    m_real.replace(from, to);
    const std::lock_guard lock(m_mutex);
    m_temporaries.erase(from);
}

void AbandonableFileSystem::createFolders(const std::string &path)
{
    refuseOnceAbandoned();
    m_real.createFolders(path);
}

void AbandonableFileSystem::removeQuietly(const std::string &path) noexcept
{
    m_real.removeQuietly(path);
    const std::lock_guard lock(m_mutex);
    m_temporaries.erase(path);
}

} // namespace quellmark

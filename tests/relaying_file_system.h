#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace quellmark {

// Hands every operation to the system's own backend: a test or a benchmark
// overrides the few it changes.
class RelayingFileSystem : public FileSystem
{
public:
    void readFile(const std::string &path, std::string &bytes) override { m_real.readFile(path, bytes); }
    void peekFile(const std::string &path, std::string &bytes) override { m_real.peekFile(path, bytes); }
    std::string saveTarget(const std::string &path) override { return m_real.saveTarget(path); }
    std::vector<Leftover> leftoversOf(const std::string &target) override { return m_real.leftoversOf(target); }
    Handle createTempBeside(const std::string &target, std::string &tempPath) override
    {
        return m_real.createTempBeside(target, tempPath);
    }
    Handle openToAppend(const std::string &path) override { return m_real.openToAppend(path); }
    void write(Handle file, std::string_view bytes) override { m_real.write(file, bytes); }
    void sync(Handle file) override { m_real.sync(file); }
    void close(Handle file) override { m_real.close(file); }
    void replace(const std::string &from, const std::string &to) override { m_real.replace(from, to); }
    void createFolders(const std::string &path) override { m_real.createFolders(path); }
    void removeQuietly(const std::string &path) noexcept override { m_real.removeQuietly(path); }

private:
    FileSystem &m_real = nativeFileSystem();
};

} // namespace quellmark

#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "file_system.h"

namespace quellmark {

// Passes everything to another backend, and knows the temporary files its
// saves have open, so that a writer can be abandoned from any thread: its
// temporary files go at once, even while it waits for a hung disk, and
// whatever it does once it returns writes nothing.
class AbandonableFileSystem final : public FileSystem
{
public:
    explicit AbandonableFileSystem(FileSystem &real);

    void abandon() noexcept;
    bool isAbandoned() const noexcept { return m_abandoned; }

    void readFile(const std::string &path, std::string &bytes) override;
    void peekFile(const std::string &path, std::string &bytes) override;
    void peekFileFrom(const std::string &path, std::uint64_t offset, std::string &bytes) override;
    std::string saveTarget(const std::string &path) override;
    std::vector<Leftover> leftoversOf(const std::string &target) override;
    Handle createTempBeside(const std::string &target, std::string &tempPath) override;
    Handle openToAppend(const std::string &path) override;
    void write(Handle file, std::string_view bytes) override;
    void sync(Handle file) override;
    void close(Handle file) override;
    void replace(const std::string &from, const std::string &to) override;
    void createFolders(const std::string &path) override;
    void removeQuietly(const std::string &path) noexcept override;

private:
    void refuseOnceAbandoned() const;

    FileSystem &m_real;
    std::atomic<bool> m_abandoned = false;
    std::mutex m_mutex;
    std::set<std::string> m_temporaries;
};

} // namespace quellmark

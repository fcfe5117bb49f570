#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "forwarding_file_system.h"

// Holds every flush while told to, as a hung disk would, and counts the
// bytes read of files named so.
class HeldFileSystem final : public ForwardingFileSystem
{
public:
    explicit HeldFileSystem(std::string countedName = "versions.log")
        : m_countedName(std::move(countedName))
    {
    }

    void holdFlushes()
    {
        const std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    // Returns once a flush is held.
    void waitForHeldFlush()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held > 0; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }
    std::uint64_t countedBytesRead()
    {
        const std::lock_guard lock(m_mutex);
        return m_bytesRead;
    }

    void readFile(const std::string &path, std::string &bytes) override
    {
        count(path, [&] { ForwardingFileSystem::readFile(path, bytes); }, bytes);
    }
    void peekFile(const std::string &path, std::string &bytes) override
    {
        count(path, [&] { ForwardingFileSystem::peekFile(path, bytes); }, bytes);
    }
    void peekFileFrom(const std::string &path, std::uint64_t offset, std::string &bytes) override
    {
        count(path, [&] { ForwardingFileSystem::peekFileFrom(path, offset, bytes); }, bytes);
    }
    void sync(Handle file) override
    {
        {
            std::unique_lock lock(m_mutex);
            if (m_holding) {
                ++m_held;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_holding; });
                --m_held;
            }
        }
        ForwardingFileSystem::sync(file);
    }

private:
    template<typename Read>
    void count(const std::string &path, const Read &read, std::string &bytes)
    {
        const std::size_t before = bytes.size();
        read();
        if (!path.ends_with(m_countedName))
            return;
        const std::lock_guard lock(m_mutex);
        m_bytesRead += bytes.size() - before;
    }

    std::string m_countedName;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    int m_held = 0;
    std::uint64_t m_bytesRead = 0;
};

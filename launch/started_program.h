#pragma once

#include <cstdint>
#include <string>

namespace quellmark {

// A program that shell-run started, or the reason why nothing was. Dropping
// it never stops the program; it only stops tracking it.
class StartedProgram
{
public:
    // The system's handle of a started process; kNoProcess when the shell
    // acted without a process of its own to follow (a viewer already open).
    using Process = std::intptr_t;
    static constexpr Process kNoProcess = 0;

    static StartedProgram notStarted(std::string reason);
    explicit StartedProgram(Process process);
    ~StartedProgram();

    StartedProgram(StartedProgram &&other) noexcept;
    StartedProgram &operator=(StartedProgram &&other) noexcept;
    StartedProgram(const StartedProgram &) = delete;
    StartedProgram &operator=(const StartedProgram &) = delete;

    bool started() const { return m_failure.empty(); }
    // Why nothing was started, in words for the user; empty when it was.
    const std::string &failure() const { return m_failure; }

    // Whether the program has ended, without blocking. True when nothing
    // was started.
    bool hasEnded();
    // Blocks until the program has ended.
    void waitUntilEnded();

private:
    StartedProgram() = default;
    void release() noexcept;

    Process m_process = kNoProcess;
    std::string m_failure;
};

} // namespace quellmark

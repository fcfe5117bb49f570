#include "started_program.h"

#include <cerrno>
#include <sys/wait.h>

#include <system_error>
#include <thread>
#include <utility>

namespace quellmark {

namespace {

// Collects the child's exit status; false while it still runs.
bool reap(pid_t pid, int options)
{
    int status;
    pid_t result;
    do
        result = ::waitpid(pid, &status, options);
    while (result < 0 && errno == EINTR);
    // ECHILD: someone else collected it, so it has ended all the same.
    return result != 0;
}

} // namespace

bool StartedProgram::hasEnded()
{
    if (m_process == kNoProcess)
        return true;
    if (!reap(pid_t(m_process), WNOHANG))
        return false;
    m_process = kNoProcess;
    return true;
}

void StartedProgram::waitUntilEnded()
{
    if (m_process == kNoProcess)
        return;
    reap(pid_t(m_process), 0);
    m_process = kNoProcess;
}

void StartedProgram::release() noexcept
{
    if (hasEnded())
        return;
    // An ended child stays a zombie until its status is collected; nobody
    // waits for a program that runs on after the editor stopped tracking it.
    const pid_t pid = pid_t(std::exchange(m_process, kNoProcess));
    try {
        std::thread([pid] { reap(pid, 0); }).detach();
    } catch (const std::system_error &) {
        // Without a thread the zombie stays until the editor ends: harmless.
    }
}

} // namespace quellmark

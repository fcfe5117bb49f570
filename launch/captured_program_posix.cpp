#include "captured_program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "desktop_command.h"
#include "sections.h"
#include "spawn_posix.h"

extern char **environ;

namespace quellmark {

namespace {

// How long a read waits for bytes before it looks whether any writer is
// left: the delay between the compiler's end and its output's.
constexpr int kWritersCheckMs = 50;

std::string systemMessage(int error)
{
    return std::generic_category().message(error);
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The editor's environment, with Wine's own diagnostics off unless the user
// asked for them: Wine and the server it starts would write them into the
// pipe, among the compiler's words.
std::vector<std::string> compilerEnvironment()
{
    std::vector<std::string> variables;
    bool wineDebugSet = false;
    for (char **variable = environ; *variable; ++variable) {
        variables.emplace_back(*variable);
        wineDebugSet = wineDebugSet || variables.back().rfind("WINEDEBUG=", 0) == 0;
    }
    if (!wineDebugSet)
        variables.emplace_back("WINEDEBUG=-all");
    return variables;
}

std::vector<char *> pointersTo(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (std::string &string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A process that has ended but is not collected yet counts, as the group's
// leader does until the compiler's end is collected.
bool groupHasProcesses(pid_t group)
{
    return ::kill(-group, 0) == 0 || errno != ESRCH;
}

} // namespace

// Wine's server and the services it starts take a session of their own but
// keep the compiler's output open, for hours maybe: the group's end, not
// theirs, ends the output. After it, only what the pipe holds is read.
std::size_t OutputPipe::read(char *buffer, std::size_t size)
{
    if (m_handle == kClosed)
        return 0;
    int wait = m_writers == kAnyWriters ? -1 : kWritersCheckMs;
    for (;;) {
        pollfd pipe{int(m_handle), POLLIN, 0};
        const int ready = ::poll(&pipe, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        // Bytes, the end of every writer's end, or an error the read reports.
        if (ready != 0)
            break;
        if (wait == 0)
            return 0;
        if (!groupHasProcesses(pid_t(m_writers)))
            wait = 0;
    }
    ssize_t count;
    do
        count = ::read(int(m_handle), buffer, size);
    while (count < 0 && errno == EINTR);
    return count > 0 ? std::size_t(count) : 0;
}

void OutputPipe::close() noexcept
{
    if (m_handle != kClosed)
        ::close(int(std::exchange(m_handle, kClosed)));
}

// Wine runs the batch file with its cmd, as the shell would; the file is
// looked up as Windows would find it.
CapturedProgram::CapturedProgram(const std::string &folder, const std::string &batchFile)
{
    const DesktopCommand command = desktopCommand(
        {pathInFolder(folder, batchFile), {}, folder, ShowMode::Normal, 0}, currentDesktopHost());
    if (command.program.empty()) {
        m_failure = command.failure;
        return;
    }
    int ends[2];
    // Close-on-exec, so that no other program the editor starts holds the
    // write end open and keeps the output from ending.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        m_failure = systemMessage(errno);
        return;
    }
    FileDescriptor readEnd(ends[0]);
    const FileDescriptor writeEnd(ends[1]);

    std::vector<std::string> variables = compilerEnvironment();
    pid_t pid;
    const int error = spawnInSession(command, pointersTo(variables).data(), pid, writeEnd.get());
    if (error != 0) {
        m_failure = systemMessage(error);
        return;
    }
    m_process = pid;
    // The session's process group holds the compiler and what it starts,
    // but for what leaves it.
    m_output = OutputPipe(readEnd.release(), pid);
}

CapturedProgram::~CapturedProgram()
{
    if (hasEnded())
        return;
    // An ended child stays a zombie until its status is collected; nobody
    // else waits for a compiler that runs on after it was dropped.
    const pid_t pid = pid_t(std::exchange(m_process, kNone));
    try {
        std::thread([pid] {
            int status;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error &) {
        // Without a thread the zombie stays until the editor ends: harmless.
    }
}

void CapturedProgram::collectEnd(bool wait)
{
    if (m_process == kNone)
        return;
    int status;
    pid_t result;
    do
        result = ::waitpid(pid_t(m_process), &status, wait ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        return;
    // ECHILD: someone else collected it, so it has ended all the same.
    if (result > 0 && WIFEXITED(status) && !m_stopped)
        m_exitCode = WEXITSTATUS(status);
    m_process = kNone;
}

void CapturedProgram::stop()
{
    if (hasEnded())
        return;
    // The group outlives its leader while any member runs; the leader is
    // not collected yet, so the group id is still this compiler's.
    ::kill(-pid_t(m_process), SIGKILL);
    m_stopped = true;
}

} // namespace quellmark

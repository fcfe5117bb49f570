#include "captured_program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "desktop_command.h"

extern char **environ;

namespace quellmark {

namespace {

std::string systemMessage(int error)
{
    return std::generic_category().message(error);
}

class SpawnSettings
{
public:
    SpawnSettings(const std::string &folder, int outputPipe)
    {
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str());
        ::posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_adddup2(&m_actions, outputPipe, STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&m_actions, outputPipe, STDERR_FILENO);
        ::posix_spawnattr_init(&m_attributes);
        // A session of its own is a process group of its own, which Stop
        // ends as a whole; it also keeps a terminal's Ctrl+C or hang-up meant
        // for the editor away from the compiler.
        ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSID);
    }
    ~SpawnSettings()
    {
        ::posix_spawnattr_destroy(&m_attributes);
        ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSettings(const SpawnSettings &) = delete;
    SpawnSettings &operator=(const SpawnSettings &) = delete;

    const posix_spawn_file_actions_t *actions() const { return &m_actions; }
    const posix_spawnattr_t *attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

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

} // namespace

OutputPipe::OutputPipe(Handle handle)
    : m_handle(handle)
{
}

OutputPipe::~OutputPipe()
{
    close();
}

OutputPipe::OutputPipe(OutputPipe &&other) noexcept
    : m_handle(std::exchange(other.m_handle, kClosed))
{
}

OutputPipe &OutputPipe::operator=(OutputPipe &&other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, kClosed);
    }
    return *this;
}

std::size_t OutputPipe::read(char *buffer, std::size_t size)
{
    if (m_handle == kClosed)
        return 0;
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
    const DesktopCommand command
        = desktopCommand({batchFile, {}, folder, ShowMode::Normal, 0}, currentDesktopHost());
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
    OutputPipe readEnd(ends[0]);
    const FileDescriptor writeEnd(ends[1]);

    std::vector<std::string> words{command.program};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<std::string> variables = compilerEnvironment();

    const SpawnSettings settings(command.folder, writeEnd.get());
    pid_t pid;
    const int error = ::posix_spawn(&pid, command.program.c_str(), settings.actions(),
                                    settings.attributes(), pointersTo(words).data(),
                                    pointersTo(variables).data());
    if (error != 0) {
        m_failure = systemMessage(error);
        return;
    }
    m_process = pid;
    m_output = std::move(readEnd);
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

#include "captured_program.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

// The state and the process group that /proc/<pid>/stat gives, after the
// program's name in parentheses, which may hold any character.
bool readStateAndGroup(const char *pid, char &state, pid_t &group)
{
    const std::string path = "/proc/" + std::string(pid) + "/stat";
    const FileDescriptor stat(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (stat.get() < 0)
        return false;
    char text[512];
    const ssize_t count = ::read(stat.get(), text, sizeof text - 1);
    if (count <= 0)
        return false;
    text[count] = '\0';
    const char *nameEnd = std::strrchr(text, ')');
    long parent;
    long groupId;
    if (!nameEnd || std::sscanf(nameEnd + 1, " %c %ld %ld", &state, &parent, &groupId) != 3)
        return false;
    group = pid_t(groupId);
    return true;
}

// A process whose first thread has ended shows as ended while its other
// threads run on.
bool hasOtherThreads(const char *pid)
{
    DIR *threads = ::opendir(("/proc/" + std::string(pid) + "/task").c_str());
    if (!threads)
        return false;
    int count = 0;
    while (const dirent *entry = ::readdir(threads))
        count += std::isdigit(static_cast<unsigned char>(entry->d_name[0])) ? 1 : 0;
    ::closedir(threads);
    return count > 1;
}

bool runsInGroup(const char *pid, pid_t group)
{
    char state;
    pid_t processGroup;
    return readStateAndGroup(pid, state, processGroup) && processGroup == group
        && ((state != 'Z' && state != 'X') || hasOtherThreads(pid));
}

// Whether a process of the group still runs. One that has ended but is not
// collected yet writes and holds nothing any more; it does not count, as
// an orphan may stay so for a while where no one collects orphans at once
// (the first process of a container, at times).
bool groupHasProcesses(pid_t group)
{
    if (::kill(-group, 0) != 0 && errno == ESRCH)
        return false;
    // The leader, while it runs, spares looking through every process.
    if (runsInGroup(std::to_string(group).c_str(), group))
        return true;
    DIR *processes = ::opendir("/proc");
    if (!processes)
        return true;
    bool running = false;
    while (const dirent *entry = ::readdir(processes)) {
        if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])) && runsInGroup(entry->d_name, group)) {
            running = true;
            break;
        }
    }
    ::closedir(processes);
    return running;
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
    // The session's process group holds the compiler and what it starts,
    // but for what leaves it: the job.
    m_process = pid;
    m_job = pid;
    m_output = OutputPipe(readEnd.release(), pid);
}

CapturedProgram::~CapturedProgram()
{
    stop();
    if (m_process == kNone)
        return;
    // The killed child stays a zombie until its status is collected, which
    // the editor need not wait for.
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

// The group outlives its leader while any member runs. Its id stays this
// job's while the leader is not collected or a member is left; once the
// group is seen empty, the id may pass to another group and is never used
// again.
bool CapturedProgram::jobIsEmpty()
{
    if (m_job == kNone)
        return true;
    if (groupHasProcesses(pid_t(m_job)))
        return false;
    m_job = kNone;
    return true;
}

void CapturedProgram::stop()
{
    if (hasEnded())
        return;
    ::kill(-pid_t(m_job), SIGKILL);
    m_stopped = true;
}

} // namespace quellmark

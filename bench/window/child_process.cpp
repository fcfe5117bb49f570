#include "child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "probes.h"

extern char **environ;

namespace quellmark::bench {

ChildOutput runSelf(const std::vector<std::string> &arguments)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe for a child process");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

    std::string self = "/proc/self/exe";
    std::vector<char *> argv{self.data()};
    std::vector<std::string> copies = arguments;
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    ChildOutput output;
    const Stopwatch sinceStart;
    pid_t pid;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        throw std::runtime_error("could not start a child process");
    }

    FILE *printed = ::fdopen(pipeEnds[0], "r");
    char *line = nullptr;
    std::size_t capacity = 0;
    for (ssize_t length; (length = ::getline(&line, &capacity, printed)) > 0;) {
        if (output.lines.empty())
            output.firstLineMs = sinceStart.milliseconds();
        output.lines.emplace_back(line, line[length - 1] == '\n' ? length - 1 : length);
    }
    std::free(line);
    std::fclose(printed);

    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("child process \"" + arguments.front() + "\" failed");
    return output;
}

} // namespace quellmark::bench

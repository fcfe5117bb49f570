#include "shell_run.h"

#include <spawn.h>

#include <system_error>
#include <vector>

#include "desktop_command.h"

extern char **environ;

namespace quellmark {

namespace {

class SpawnSettings
{
public:
    explicit SpawnSettings(const std::string &folder)
    {
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str());
        ::posix_spawnattr_init(&m_attributes);
        // A session of its own, so that the started program outlives a
        // terminal's Ctrl+C or hang-up meant for the editor.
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

StartedProgram spawn(const DesktopCommand &command)
{
    std::vector<std::string> words{command.program};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const SpawnSettings settings(command.folder);
    pid_t pid;
    const int error = ::posix_spawn(&pid, command.program.c_str(), settings.actions(),
                                    settings.attributes(), argv.data(), environ);
    if (error != 0)
        return StartedProgram::notStarted(std::generic_category().message(error));
    return StartedProgram(pid);
}

} // namespace

StartedProgram shellRun(const ShellRequest &request)
{
    // The window's show mode has no counterpart here: Wine shows a program's
    // windows as the program asks, and runs a batch file without a console.
    const DesktopCommand command = desktopCommand(request, currentDesktopHost());
    if (command.program.empty())
        return StartedProgram::notStarted(command.failure);
    return spawn(command);
}

} // namespace quellmark

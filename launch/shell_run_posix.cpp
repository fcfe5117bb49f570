#include "shell_run.h"

#include <system_error>

#include "desktop_command.h"
#include "spawn_posix.h"

extern char **environ;

namespace quellmark {

namespace {

StartedProgram spawn(const DesktopCommand &command)
{
    pid_t pid;
    const int error = spawnInSession(command, environ, pid);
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

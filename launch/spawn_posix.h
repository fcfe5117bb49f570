#pragma once

#include <sys/types.h>

#include "desktop_command.h"

namespace quellmark {

// Starts `command` with `environment` (null-terminated) in a session of its
// own, which is a process group of its own too, apart from a terminal's
// Ctrl+C or hang-up meant for the editor. Given an `output` descriptor, the
// program writes its standard output and standard error there and reads an
// empty standard input. Returns 0 with the process id in `pid`, or the error
// number.
int spawnInSession(const DesktopCommand &command, char *const *environment, pid_t &pid,
                   int output = -1);

} // namespace quellmark

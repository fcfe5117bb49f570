#pragma once

#include <cstdint>
#include <string>

#include "started_program.h"

namespace quellmark {

// How the started program's window is first shown, as the system's show codes.
enum class ShowMode : int {
    Normal = 5,
    Minimized = 2,
};

// A file handed to the system's shell for its default action: a program or
// batch file runs, a document opens in the viewer the desktop associates
// with it. Strings are UTF-8.
struct ShellRequest
{
    // The file's full path: the shell looks a bare name up in the process's
    // current directory first, and would run whatever lies there.
    std::string file;
    std::string parameters;
    // The working directory of the action.
    std::string folder;
    ShowMode showMode = ShowMode::Normal;
    // The window that owns whatever the shell shows; 0 for none.
    std::uintptr_t ownerWindow = 0;
};

// Hands the request to the shell and returns at once, without waiting for
// the started program. Throws nothing: the result tells whether anything was
// started, and lets the caller wait for it if it must.
StartedProgram shellRun(const ShellRequest &request);

} // namespace quellmark

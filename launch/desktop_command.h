#pragma once

#include <string>
#include <vector>

#include "shell_run.h"

namespace quellmark {

// What a Linux desktop offers in place of the Windows shell.
struct DesktopHost
{
    // Where programs are looked for, as in PATH.
    std::string searchPath;
    // The Wine prefix whose drive_c stands for the C: drive.
    std::string winePrefix;
};

// The host the editor runs on: PATH, and WINEPREFIX or else ~/.wine.
DesktopHost currentDesktopHost();

// What carries out a shell-run request on Linux: `program` (a full path)
// runs with `arguments` in `folder`. When nothing can, `program` is empty
// and `failure` says why.
struct DesktopCommand
{
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
    std::string failure;
};

// Windows programs and batch files (.exe, .com, .bat, .cmd) run under Wine,
// found as "wine" or else "wine64"; a batch file runs only in its own
// folder. Any other file opens with xdg-open in the desktop's default
// application. The file is given by its full path; it and the folder, given
// as a C: drive path, lie inside the Wine prefix. Each part of a C: drive
// path, and the file's name, is matched as Windows would: exactly, or else
// ignoring case.
DesktopCommand desktopCommand(const ShellRequest &request, const DesktopHost &host);

} // namespace quellmark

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
// found as "wine" or else "wine64"; any other file opens with xdg-open in
// the desktop's default application. A folder given as a C: drive path
// lies inside the Wine prefix. Each part of the folder and the file is
// matched as Windows would: exactly, or else ignoring case.
DesktopCommand desktopCommand(const ShellRequest &request, const DesktopHost &host);

} // namespace quellmark

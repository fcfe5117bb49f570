#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell_run.h"

namespace quellmark {

// File > Launch Vellarion: the game by its full path in the folder it is
// installed in, where it starts. When it is not installed there, nothing
// runs: never a vellarion.exe that lies in the mission folder.
ShellRequest gameLaunchRequest(std::uintptr_t ownerWindow);

// A text of the mission (help.txt, compiler.txt) opened by its full path in
// the working folder.
ShellRequest missionTextRequest(const std::string &workingFolder, std::string_view fileName,
                                std::uintptr_t ownerWindow);

} // namespace quellmark

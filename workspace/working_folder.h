#pragma once

#include <string>
#include <string_view>

namespace quellmark {

// The process's current directory as the system reports it, in UTF-8.
// Throws IoError when the system cannot tell it.
std::string currentWorkingFolder();

// The separator that joins a folder and a file name on this system.
std::string_view pathSeparator();

} // namespace quellmark

#pragma once

#include <string>

#include "file_system.h"

namespace quellmark {

// Moves the file `from` to `to`, replacing a file there, also onto another
// file system or drive: there it is copied beside `to`, flushed and renamed
// into place before `from` is removed. A file moved onto itself stays where
// it is. Throws IoError; on failure `from` stays and `to` is untouched.
void moveFile(FileSystem &fs, const std::string &from, const std::string &to);

} // namespace quellmark

#include "file_system.h"

namespace quellmark {

void saveFileSafely(FileSystem &fs, const std::string &path, std::string_view bytes)
{
    const std::string target = fs.saveTarget(path);
    std::string tempPath;
    FileSystem::Handle temp = fs.createTempBeside(target, tempPath);
    bool open = true;
    try {
        fs.write(temp, bytes);
        fs.sync(temp);
        open = false;
        fs.close(temp);
        fs.replace(tempPath, target);
    } catch (...) {
        if (open) {
            try {
                fs.close(temp);
            } catch (...) {
                // The write's own error is the one the user needs to see.
            }
        }
        fs.removeQuietly(tempPath);
        throw;
    }
}

} // namespace quellmark

#include "move_file.h"

#include "file_identity.h"
#include "io_error.h"

namespace quellmark {

void moveFile(FileSystem &fs, const std::string &from, const std::string &to)
{
    const std::optional<FileIdentity> source = identifyFile(from);
    const std::optional<FileIdentity> destination = identifyFile(to);
    if (source && destination && source->isSameFileAs(*destination))
        return;

    const std::string target = fs.saveTarget(to);
    try {
        fs.replace(from, target);
        return;
    } catch (const IoError &error) {
        if (!isCrossDeviceFailure(error))
            throw;
    }
    std::string bytes;
    fs.readFile(from, bytes);
    saveFileSafely(fs, target, bytes);
    // The file is complete at its new place; a source that cannot be
    // removed only leaves a second copy behind.
    fs.removeQuietly(from);
}

} // namespace quellmark

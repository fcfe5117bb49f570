#include "folder_entry.h"

#include "sections.h"
#include "win32_api.h"
#include "windows_paths.h"

namespace quellmark {

// The file system matches names ignoring case itself.
std::optional<std::string> findEntryIgnoringCase(const std::string &folder, const std::string &name)
{
    if (::GetFileAttributesW(systemPath(pathInFolder(folder, name)).c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return name;
}

} // namespace quellmark

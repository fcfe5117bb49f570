#include "folder_entry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "sections.h"

namespace quellmark {

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace

// Byte order, so that the same folder always gives the same file, whatever
// order the file system lists it in.
std::optional<std::string> findEntryIgnoringCase(const std::string &folder, const std::string &name)
{
    struct stat st;
    if (::lstat(pathInFolder(folder, name).c_str(), &st) == 0)
        return name;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (equalIgnoringCase(entryName, name) && (!found || entryName < *found))
            found = std::string(entryName);
    }
    ::closedir(dir);
    return found;
}

} // namespace quellmark

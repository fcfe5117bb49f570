#include "sections.h"

#include "working_folder.h"

namespace quellmark {

std::string sectionPath(std::string_view workingFolder, const Section &section)
{
    std::string path;
    const std::string_view separator = pathSeparator();
    path.reserve(workingFolder.size() + separator.size() + section.fileName.size());
    path.append(workingFolder).append(separator).append(section.fileName);
    return path;
}

} // namespace quellmark

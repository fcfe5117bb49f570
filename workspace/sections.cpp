#include "sections.h"

#include "working_folder.h"

namespace quellmark {

std::string sectionPath(std::string_view workingFolder, const Section &section)
{
    return pathInFolder(workingFolder, section.fileName);
}

std::string pathInFolder(std::string_view folder, std::string_view fileName)
{
    std::string path;
    const std::string_view separator = pathSeparator();
    path.reserve(folder.size() + separator.size() + fileName.size());
    path.append(folder).append(separator).append(fileName);
    return path;
}

} // namespace quellmark

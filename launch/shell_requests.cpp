#include "shell_requests.h"

#include "sections.h"

namespace quellmark {

namespace {

// A Windows path on every system: on Linux it lies in Wine's C: drive.
constexpr char kGameFolder[] = "c:\\program files\\dunmarrow\\vellarion";
constexpr char kGameProgram[] = "c:\\program files\\dunmarrow\\vellarion\\vellarion.exe";

} // namespace

ShellRequest gameLaunchRequest(std::uintptr_t ownerWindow)
{
    return {kGameProgram, {}, kGameFolder, ShowMode::Normal, ownerWindow};
}

ShellRequest missionTextRequest(const std::string &workingFolder, std::string_view fileName,
                                std::uintptr_t ownerWindow)
{
    return {pathInFolder(workingFolder, fileName), {}, workingFolder, ShowMode::Normal, ownerWindow};
}

} // namespace quellmark

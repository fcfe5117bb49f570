#include "recovery_copies.h"

#include <cstdlib>
#include <memory>

namespace quellmark {

std::string missionFolderKey(const std::string &missionFolder)
{
    const std::unique_ptr<char, decltype(&free)> resolved(::realpath(missionFolder.c_str(), nullptr), &free);
    return resolved ? std::string(resolved.get()) : missionFolder;
}

} // namespace quellmark

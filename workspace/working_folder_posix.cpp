#include "working_folder.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

#include "io_error.h"

namespace quellmark {

std::string currentWorkingFolder()
{
    // With a null buffer the C library allocates one as long as the path
    // needs, so there is no length limit.
    std::unique_ptr<char, decltype(&free)> folder(getcwd(nullptr, 0), &free);
    if (!folder)
        throw IoError::system(errno);
    return folder.get();
}

std::string_view pathSeparator()
{
    return "/";
}

} // namespace quellmark

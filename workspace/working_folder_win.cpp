#include "working_folder.h"

#include "win32_api.h"

#include "io_error.h"
#include "windows_paths.h"

namespace quellmark {

namespace {

[[noreturn]] void failWithLastError()
{
    throw IoError::system(int(::GetLastError()));
}

} // namespace

std::string currentWorkingFolder()
{
    // Asked with too small a buffer, the system tells the size it needs; the
    // folder may change between the two calls, so ask until it fits.
    std::wstring folder;
    DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    for (;;) {
        if (needed == 0)
            failWithLastError();
        folder.resize(needed);
        const DWORD length = ::GetCurrentDirectoryW(needed, folder.data());
        if (length < needed) {
            if (length == 0)
                failWithLastError();
            folder.resize(length);
            return toUtf8(folder);
        }
        needed = length;
    }
}

std::string_view pathSeparator()
{
    return "\\";
}

} // namespace quellmark

#pragma once

#include <cstdint>
#include <string>

#include "shell_run.h"

namespace quellmark {

// What the Windows backend hands to ShellExecuteExW for a request: the
// file, parameters and folder unchanged, but for a folder too long to be a
// current folder, which it leaves out; the show code and the owner window.
struct ShellExecuteFields
{
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    int show = 0;
    std::uintptr_t owner = 0;

    bool operator==(const ShellExecuteFields &) const = default;
};

ShellExecuteFields shellExecuteFields(const ShellRequest &request);

} // namespace quellmark

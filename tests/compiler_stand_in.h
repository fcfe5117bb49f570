#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "test_folder.h"

// What the compile.bat of a test does. Windows runs it with its own cmd; on
// Linux the stand-in for Wine that CompilerHost provides runs it as a shell
// script, so each behaviour is written in the language of its platform.
enum class Compiler {
    WritesMission,
    WritesNothing,
    // Writes the mission once a file "release" appears in its folder; gives
    // up waiting after a minute or so, so that a test never hangs.
    WaitsForRelease,
};

// What Compiler::WritesMission and Compiler::WaitsForRelease write to s0.mis.
inline constexpr char kCompiledMission[] = "compiled\r\n";

void writeCompiler(const TestFolder &folder, Compiler compiler);

// Lets compile.bat run while it lives: on Linux a stand-in for Wine stands
// first on PATH; Windows needs nothing.
class CompilerHost
{
public:
    CompilerHost();
    ~CompilerHost();
    CompilerHost(const CompilerHost &) = delete;
    CompilerHost &operator=(const CompilerHost &) = delete;

private:
    TestFolder m_bin;
    std::string m_savedPath;
};

// The code of the I/O error that a rename from one file system or drive to
// another fails with.
int crossDeviceErrorCode();

// Mounts a fresh, small tmpfs on `folder`. Where that is not allowed,
// returns false and tells why.
bool mountScratchFileSystem(const std::string &folder, std::string &why);
void unmountScratchFileSystem(const std::string &folder);

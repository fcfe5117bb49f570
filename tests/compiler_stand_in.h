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
    // Leaves that wait to a second process that it starts and waits for,
    // which makes a file "waiting" once it runs.
    StartsWaitingChild,
    // Writes kCompilerReport, the line kReportErrorLine of it to standard
    // error, and exits with kReportExitCode.
    ReportsErrors,
    // Writes the mission, then exits with kReportExitCode.
    WritesMissionAndFails,
    // Writes the mission, then does as ReportsErrors does.
    WritesMissionAndReportsErrors,
    // Writes "line 1" to "line 200000", each a line of its own.
    PrintsLongOutput,
    // End at once, leaving a helper running that makes a file "running",
    // waits for "release" as WaitsForRelease does and only then writes the
    // mission. The helper runs in the background: `start /b` on Windows,
    // `&` on Linux.
    LeavesHelper,
    // The helper is started by a program that ends at once.
    LeavesOrphanedHelper,
    // The helper never ends: it writes the mission again and again once
    // "release" appears.
    LeavesEndlessHelper,
};

// What Compiler::WritesMission and the waiting compilers write to s0.mis.
inline constexpr char kCompiledMission[] = "compiled\r\n";

// Lines that either shell writes unchanged.
inline const std::vector<std::string> kCompilerReport = {
    "Compiling the mission...",
    "func.txt(12,5): error E12: unknown function",
    "a message on standard error",
    "C:\\missions\\demo\\START.TXT line 3: warning W2: flag never set",
    "sector.txt:999:2: error E7: past the end",
    "notes.txt(4): other files are no links",
    "func.txt: neither is a section without a line",
    "2 errors, 1 warning",
};
inline constexpr std::size_t kReportErrorLine = 2;
inline constexpr int kReportExitCode = 3;
inline constexpr int kLongOutputLines = 200'000;

void writeCompiler(const TestFolder &folder, Compiler compiler);
// A compile.bat that writes `lines` and ends with exit code 1.
void writeReportingCompiler(const TestFolder &folder, const std::vector<std::string> &lines);
// A compile.bat that writes `lines` again and again, without a pause, until
// its folder holds a file "release"; it gives up after some thousand rounds,
// so that a test never hangs.
void writeRepeatingCompiler(const TestFolder &folder, const std::vector<std::string> &lines);

// Whether the stand-in for Wine finds Wine's server running, or starts it
// as the first Wine program of a session does: in a session of its own,
// holding the output that the program was given.
enum class WineServer { Running, StartedByCompile };

// Lets compile.bat run while it lives: on Linux a stand-in for Wine stands
// first on PATH; Windows needs nothing.
class CompilerHost
{
public:
    explicit CompilerHost(WineServer server = WineServer::Running);
    // Ends the server that a compile started.
    ~CompilerHost();
    CompilerHost(const CompilerHost &) = delete;
    CompilerHost &operator=(const CompilerHost &) = delete;

    // Whether the server that a compile started still runs.
    bool serverRuns() const;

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

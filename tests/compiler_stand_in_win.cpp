#include "compiler_stand_in.h"

namespace {

constexpr int kErrorNotSameDevice = 17;

constexpr char kWriteMission[] = "echo compiled> s0.mis\r\n";
// cmd has no sleep; a count bounds the wait instead (a minute under Wine).
constexpr char kWaitForRelease[] = "set /a n=0\r\n"
                                   ":wait\r\n"
                                   "if exist release goto done\r\n"
                                   "set /a n+=1\r\n"
                                   "if %n% lss 75000 goto wait\r\n"
                                   ":done\r\n";

// `before` runs first, its commands not echoed either.
std::string reportScript(const std::string &before = {})
{
    std::string script = "@echo off\r\n" + before;
    for (std::size_t i = 0; i < kCompilerReport.size(); ++i) {
        // No blank before the redirection, which echo would write too.
        script += "echo " + kCompilerReport[i] + (i == kReportErrorLine ? ">&2\r\n" : "\r\n");
    }
    return script + "exit /b " + std::to_string(kReportExitCode) + "\r\n";
}

// cmd's echo takes long under Wine; type writes a file at once.
std::string longOutput()
{
    std::string text;
    for (int i = 1; i <= kLongOutputLines; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

} // namespace

void writeCompiler(const TestFolder &folder, Compiler compiler)
{
    std::string script;
    switch (compiler) {
    case Compiler::WritesMission:
        script = std::string("@echo off\r\n") + kWriteMission;
        break;
    case Compiler::WritesNothing:
        script = "@echo off\r\n";
        break;
    case Compiler::WaitsForRelease:
        script = std::string("@echo off\r\n") + kWaitForRelease + kWriteMission;
        break;
    case Compiler::StartsWaitingChild:
        folder.write("waiter.bat",
                     std::string("@echo off\r\ntype nul> waiting\r\n") + kWaitForRelease + kWriteMission);
        script = "@cmd /c waiter.bat\r\n";
        break;
    case Compiler::ReportsErrors:
        script = reportScript();
        break;
    case Compiler::WritesMissionAndFails:
        script = std::string("@echo off\r\n") + kWriteMission + "exit /b "
            + std::to_string(kReportExitCode) + "\r\n";
        break;
    case Compiler::WritesMissionAndReportsErrors:
        script = reportScript(kWriteMission);
        break;
    case Compiler::PrintsLongOutput:
        folder.write("long.txt", longOutput());
        script = "@type long.txt\r\n";
        break;
    case Compiler::LeavesHelper:
        folder.write("helper.bat", std::string("@echo off\r\ntype nul> running\r\n") + kWaitForRelease
                         + kWriteMission);
        script = "@start \"\" /b cmd /c helper.bat\r\n";
        break;
    case Compiler::LeavesOrphanedHelper:
        folder.write("helper.bat", std::string("@echo off\r\ntype nul> running\r\n") + kWaitForRelease
                         + kWriteMission);
        folder.write("starter.bat", "@start \"\" /b cmd /c helper.bat\r\n");
        script = "@start \"\" /b cmd /c starter.bat\r\n";
        break;
    case Compiler::LeavesEndlessHelper:
        folder.write("helper.bat", std::string("@echo off\r\ntype nul> running\r\n")
                         + ":again\r\nif exist release " + kWriteMission + "goto again\r\n");
        script = "@start \"\" /b cmd /c helper.bat\r\n";
        break;
    }
    folder.write("compile.bat", script);
}

void writeReportingCompiler(const TestFolder &folder, const std::vector<std::string> &lines)
{
    std::string report;
    for (const std::string &line : lines)
        report += line + "\r\n";
    folder.write("report.txt", report);
    folder.write("compile.bat", "@type report.txt\r\n@exit /b 1\r\n");
}

void writeRepeatingCompiler(const TestFolder &folder, const std::vector<std::string> &lines)
{
    writeReportingCompiler(folder, lines);
    folder.write("compile.bat", "@echo off\r\n"
                                "set /a n=0\r\n"
                                ":again\r\n"
                                "type report.txt\r\n"
                                "if exist release goto done\r\n"
                                "set /a n+=1\r\n"
                                "if %n% lss 2000 goto again\r\n"
                                ":done\r\n");
}

CompilerHost::CompilerHost(WineServer)
{
}

CompilerHost::~CompilerHost() = default;

bool CompilerHost::serverRuns() const
{
    return false;
}

int crossDeviceErrorCode()
{
    return kErrorNotSameDevice;
}

bool mountScratchFileSystem(const std::string &, std::string &why)
{
    why = "Windows has no tmpfs to mount";
    return false;
}

void unmountScratchFileSystem(const std::string &)
{
}

#include "compiler_stand_in.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/mount.h>

namespace {

constexpr char kWineStandIn[] = R"(#!/bin/sh
# Stand-in for Wine: runs a batch file as a shell script, named as cmd
# gets it, .\compile.bat.
if [ "$1" = cmd ] && [ "$2" = /c ]; then shift 2; fi
file=${1#.\\}
shift
exec /bin/sh "$file" "$@"
)";

constexpr char kWriteMission[] = "printf 'compiled\\r\\n' > s0.mis\n";
constexpr char kWaitForRelease[]
    = "i=0\n"
      "while [ ! -e release ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n";

// The first compile starts the server. Not a group's leader, setsid makes
// the background process itself the leader of a new session, so that $! is
// the server's id.
std::string serverStart(const std::string &pidFile)
{
    return "if [ ! -e '" + pidFile + "' ]; then setsid sleep 600 & echo $! > '" + pidFile
        + "'; fi\n";
}

std::optional<pid_t> serverOf(const TestFolder &bin)
{
    const std::string pid = bin.read("server.pid");
    if (pid.empty())
        return std::nullopt;
    return pid_t(std::stol(pid));
}

std::string reportScript()
{
    std::string script;
    for (std::size_t i = 0; i < kCompilerReport.size(); ++i) {
        script += "printf '%s\\n' '" + kCompilerReport[i] + "'";
        script += i == kReportErrorLine ? " >&2\n" : "\n";
    }
    return script + "exit " + std::to_string(kReportExitCode) + "\n";
}

} // namespace

void writeCompiler(const TestFolder &folder, Compiler compiler)
{
    std::string script;
    switch (compiler) {
    case Compiler::WritesMission:
        script = kWriteMission;
        break;
    case Compiler::WritesNothing:
        script = ":\n";
        break;
    case Compiler::WaitsForRelease:
        script = std::string(kWaitForRelease) + kWriteMission;
        break;
    case Compiler::StartsWaitingChild:
        folder.write("waiter.sh", std::string(": > waiting\n") + kWaitForRelease + kWriteMission);
        script = "/bin/sh waiter.sh\n";
        break;
    case Compiler::ReportsErrors:
        script = reportScript();
        break;
    case Compiler::WritesMissionAndFails:
        script = std::string(kWriteMission) + "exit " + std::to_string(kReportExitCode) + "\n";
        break;
    case Compiler::WritesMissionAndReportsErrors:
        script = kWriteMission + reportScript();
        break;
    case Compiler::PrintsLongOutput:
        script = "seq -f 'line %.0f' 1 " + std::to_string(kLongOutputLines) + "\n";
        break;
    case Compiler::LeavesHelper:
        folder.write("helper.sh", std::string(": > running\n") + kWaitForRelease + kWriteMission);
        script = "/bin/sh helper.sh &\n";
        break;
    case Compiler::LeavesOrphanedHelper:
        folder.write("helper.sh", std::string(": > running\n") + kWaitForRelease + kWriteMission);
        script = "( /bin/sh helper.sh & )\n";
        break;
    case Compiler::LeavesEndlessHelper:
        folder.write("helper.sh", std::string(": > running\n")
                                      + "while :; do [ -e release ] && " + kWriteMission
                                      + "sleep 0.05; done\n");
        script = "/bin/sh helper.sh &\n";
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
    folder.write("compile.bat", "cat report.txt\nexit 1\n");
}

void writeRepeatingCompiler(const TestFolder &folder, const std::vector<std::string> &lines)
{
    writeReportingCompiler(folder, lines);
    folder.write("compile.bat", "i=0\n"
                                "while [ ! -e release ] && [ $i -lt 2000 ]; do cat report.txt; i=$((i + 1)); done\n");
}

CompilerHost::CompilerHost(WineServer server)
{
    std::string standIn = kWineStandIn;
    if (server == WineServer::StartedByCompile)
        standIn.insert(standIn.find("if "), serverStart(m_bin.file("server.pid")));
    m_bin.write("wine", standIn);
    std::filesystem::permissions(m_bin.path() / "wine", std::filesystem::perms::owner_all);
    const char *path = std::getenv("PATH");
    m_savedPath = path ? path : "";
    ::setenv("PATH", (m_bin.utf8() + ':' + m_savedPath).c_str(), 1);
}

CompilerHost::~CompilerHost()
{
    ::setenv("PATH", m_savedPath.c_str(), 1);
    if (const std::optional<pid_t> server = serverOf(m_bin))
        ::kill(*server, SIGKILL);
}

bool CompilerHost::serverRuns() const
{
    const std::optional<pid_t> server = serverOf(m_bin);
    return server && ::kill(*server, 0) == 0;
}

int crossDeviceErrorCode()
{
    return EXDEV;
}

bool mountScratchFileSystem(const std::string &folder, std::string &why)
{
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m") == 0)
        return true;
    why = std::string("mounting a tmpfs needs root: ") + std::strerror(errno);
    return false;
}

void unmountScratchFileSystem(const std::string &folder)
{
    ::umount2(folder.c_str(), MNT_DETACH);
}

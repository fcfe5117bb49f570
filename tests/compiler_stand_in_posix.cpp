#include "compiler_stand_in.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>

namespace {

constexpr char kWineStandIn[] = R"(#!/bin/sh
# Stand-in for Wine: runs a batch file as a shell script.
if [ "$1" = cmd ] && [ "$2" = /c ]; then shift 2; fi
exec /bin/sh "$@"
)";

std::string scriptFor(Compiler compiler)
{
    const std::string writeMission = "printf 'compiled\\r\\n' > s0.mis\n";
    switch (compiler) {
    case Compiler::WritesMission:
        return writeMission;
    case Compiler::WritesNothing:
        return ":\n";
    case Compiler::WaitsForRelease:
        return "i=0\n"
               "while [ ! -e release ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done\n"
               + writeMission;
    }
    return {};
}

} // namespace

void writeCompiler(const TestFolder &folder, Compiler compiler)
{
    folder.write("compile.bat", scriptFor(compiler));
}

CompilerHost::CompilerHost()
{
    m_bin.write("wine", kWineStandIn);
    std::filesystem::permissions(m_bin.path() / "wine", std::filesystem::perms::owner_all);
    const char *path = std::getenv("PATH");
    m_savedPath = path ? path : "";
    ::setenv("PATH", (m_bin.utf8() + ':' + m_savedPath).c_str(), 1);
}

CompilerHost::~CompilerHost()
{
    ::setenv("PATH", m_savedPath.c_str(), 1);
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

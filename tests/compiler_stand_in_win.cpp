#include "compiler_stand_in.h"

namespace {

constexpr int kErrorNotSameDevice = 17;

std::string scriptFor(Compiler compiler)
{
    const std::string writeMission = "echo compiled> s0.mis\r\n";
    switch (compiler) {
    case Compiler::WritesMission:
        return "@echo off\r\n" + writeMission;
    case Compiler::WritesNothing:
        return "@echo off\r\n";
    case Compiler::WaitsForRelease:
        // cmd has no sleep; a count bounds the wait instead (a minute under Wine).
        return "@echo off\r\n"
               "set /a n=0\r\n"
               ":wait\r\n"
               "if exist release goto done\r\n"
               "set /a n+=1\r\n"
               "if %n% lss 75000 goto wait\r\n"
               ":done\r\n"
               + writeMission;
    }
    return {};
}

} // namespace

void writeCompiler(const TestFolder &folder, Compiler compiler)
{
    folder.write("compile.bat", scriptFor(compiler));
}

CompilerHost::CompilerHost() = default;
CompilerHost::~CompilerHost() = default;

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

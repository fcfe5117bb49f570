#include "compile.h"

#include "io_error.h"
#include "move_file.h"
#include "shell_run.h"
#include "sections.h"

namespace quellmark {

namespace {

constexpr char kCompiler[] = "compile.bat";
constexpr char kMission[] = "s0.mis";

std::string quoted(const std::string &path)
{
    return '"' + path + '"';
}

StartedProgram startCompiler(const std::string &workingFolder, std::uintptr_t ownerWindow)
{
    StartedProgram compiler
        = shellRun({kCompiler, {}, workingFolder, ShowMode::Minimized, ownerWindow});
    if (!compiler.started()) {
        throw CompileError("Could not start " + quoted(pathInFolder(workingFolder, kCompiler)) + ": "
                           + compiler.failure());
    }
    return compiler;
}

} // namespace

CompileRun::CompileRun(const std::string &workingFolder, std::uintptr_t ownerWindow,
                       FileSystem &fs)
    : m_fs(fs)
    , m_missionPath(pathInFolder(workingFolder, kMission))
    // Taken before the compiler starts, so that a mission left from an
    // earlier compile is told from the one this compile writes.
    , m_missionBefore(identifyFile(m_missionPath))
    , m_compiler(startCompiler(workingFolder, ownerWindow))
{
}

bool CompileRun::compilerHasEnded()
{
    return m_compiler.hasEnded();
}

void CompileRun::moveMissionTo(const std::string &destination)
{
    m_compiler.waitUntilEnded();
    const std::optional<FileIdentity> mission = identifyFile(m_missionPath);
    if (!mission) {
        throw CompileError(std::string(kCompiler) + " ended without writing the mission "
                           + quoted(m_missionPath));
    }
    if (mission == m_missionBefore) {
        throw CompileError(std::string(kCompiler) + " ended without writing the mission "
                           + quoted(m_missionPath)
                           + " anew: the file there is left from an earlier compile and was "
                             "not moved");
    }
    try {
        moveFile(m_fs, m_missionPath, destination);
    } catch (const IoError &error) {
        throw CompileError("The mission " + quoted(m_missionPath) + " could not be moved to "
                           + quoted(destination) + ": " + error.what());
    }
}

} // namespace quellmark

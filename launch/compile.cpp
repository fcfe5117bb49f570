#include "compile.h"

#include "io_error.h"
#include "move_file.h"
#include "shell_run.h"
#include "working_folder.h"

namespace quellmark {

namespace {

constexpr char kCompiler[] = "compile.bat";
constexpr char kMission[] = "s0.mis";

std::string pathIn(const std::string &folder, const std::string &name)
{
    const std::string_view separator = pathSeparator();
    if (folder.ends_with(separator))
        return folder + name;
    return folder + std::string(separator) + name;
}

std::string quoted(const std::string &path)
{
    return '"' + path + '"';
}

StartedProgram startCompiler(const std::string &workingFolder, std::uintptr_t ownerWindow)
{
    StartedProgram compiler
        = shellRun({kCompiler, {}, workingFolder, ShowMode::Minimized, ownerWindow});
    if (!compiler.started()) {
        throw CompileError("Could not start " + quoted(pathIn(workingFolder, kCompiler)) + ": "
                           + compiler.failure());
    }
    return compiler;
}

} // namespace

CompileRun::CompileRun(const std::string &workingFolder, std::uintptr_t ownerWindow,
                       FileSystem &fs)
    : m_fs(fs)
    , m_missionPath(pathIn(workingFolder, kMission))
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

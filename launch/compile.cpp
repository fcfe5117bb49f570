#include "compile.h"

#include "folder_entry.h"
#include "io_error.h"
#include "move_file.h"
#include "sections.h"

namespace quellmark {

namespace {

constexpr char kCompiler[] = "compile.bat";
constexpr char kMission[] = "s0.mis";

std::string quoted(const std::string &path)
{
    return '"' + path + '"';
}

// Windows, and Wine's cmd, write s0.mis into a file of that name in any
// case: a mission folder copied from Windows may hold S0.MIS.
std::string missionIn(const std::string &workingFolder)
{
    return pathInFolder(workingFolder, findEntryIgnoringCase(workingFolder, kMission).value_or(kMission));
}

} // namespace

CompileRun::CompileRun(const std::string &workingFolder, FileSystem &fs)
    : m_fs(fs)
    , m_workingFolder(workingFolder)
    // Taken before the compiler starts, so that a mission left from an
    // earlier compile is told from the one this compile writes.
    , m_missionBefore(identifyFile(missionIn(workingFolder)))
    , m_compiler(workingFolder, kCompiler)
{
    if (!m_compiler.started()) {
        throw CompileError("Could not start " + quoted(pathInFolder(workingFolder, kCompiler)) + ": "
                           + m_compiler.failure());
    }
    m_output.emplace(m_compiler.takeOutput());
}

bool CompileRun::compilerHasEnded()
{
    return m_compiler.hasEnded();
}

void CompileRun::stop()
{
    m_compiler.stop();
    m_compiler.waitUntilEnded();
}

bool CompileRun::wroteMission() const
{
    const std::optional<FileIdentity> mission = identifyFile(missionIn(m_workingFolder));
    return mission && mission != m_missionBefore;
}

void CompileRun::moveMissionTo(const std::string &destination)
{
    m_compiler.waitUntilEnded();
    const std::string missionPath = missionIn(m_workingFolder);
    if (m_compiler.wasStopped()) {
        throw CompileError(std::string(kCompiler) + " was stopped: the mission "
                           + quoted(missionPath) + " was not moved");
    }
    const std::optional<FileIdentity> mission = identifyFile(missionPath);
    if (!mission) {
        throw CompileError(std::string(kCompiler) + " ended without writing the mission "
                           + quoted(missionPath));
    }
    if (mission == m_missionBefore) {
        throw CompileError(std::string(kCompiler) + " ended without writing the mission "
                           + quoted(missionPath)
                           + " anew: the file there is left from an earlier compile and was "
                             "not moved");
    }
    try {
        moveFile(m_fs, missionPath, destination);
    } catch (const IoError &error) {
        throw CompileError("The mission " + quoted(missionPath) + " could not be moved to "
                           + quoted(destination) + ": " + error.what());
    }
}

} // namespace quellmark

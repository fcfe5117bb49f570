#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "captured_program.h"
#include "compiler_output.h"
#include "file_identity.h"
#include "file_system.h"

namespace quellmark {

// A compile that failed, with the message the user is shown.
class CompileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One compile of the mission in the working folder: compile.bat runs there
// without a window, its output collected, and writes s0.mis, which is then
// moved where the author chose. Only an s0.mis written during this compile
// is ever moved.
class CompileRun
{
public:
    // Starts compile.bat; throws CompileError when it cannot be started.
    explicit CompileRun(const std::string &workingFolder, FileSystem &fs = nativeFileSystem());

    // Whether compile.bat has ended, and every program it started (a helper
    // it left running may still write s0.mis), without blocking.
    bool compilerHasEnded();
    // compile.bat's own exit code, once it has ended by itself.
    std::optional<int> exitCode() const { return m_compiler.exitCode(); }
    // Ends compile.bat, if it still runs, and whatever it started, and
    // waits for their end; the mission is then never moved.
    void stop();
    bool wasStopped() const { return m_compiler.wasStopped(); }
    // The oldest of compile.bat's lines not taken yet, as OutputLog::take
    // gives them. The output ends once no program of the compile is left
    // to write it and what it wrote is read.
    OutputLog::Batch takeOutput(std::size_t characters = SIZE_MAX) { return m_output->take(characters); }

    // Whether the working folder holds an s0.mis that this compile wrote.
    bool wroteMission() const;

    // Waits for compile.bat and what it started to end, then moves the
    // s0.mis they wrote to `destination`, replacing a file there. Choosing
    // s0.mis itself leaves it in place. s0.mis is found by its name in any
    // case, as Windows finds it. Throws CompileError when compile.bat was
    // stopped, wrote no s0.mis, or the move fails; s0.mis then stays where
    // it is.
    void moveMissionTo(const std::string &destination);

private:
    FileSystem &m_fs;
    std::string m_workingFolder;
    std::optional<FileIdentity> m_missionBefore;
    CapturedProgram m_compiler;
    std::optional<CompilerOutput> m_output;
};

} // namespace quellmark

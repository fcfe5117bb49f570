// The compile command's mechanics with a real compile.bat: its output
// arrives whole and in order; only a mission written by this compile is
// moved, and the move replaces, crosses file systems and leaves s0.mis in
// place when it is chosen itself; a stopped compile ends with everything it
// started and moves nothing; a helper that compile.bat leaves running
// belongs to the compile.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "compile.h"
#include "compiler_stand_in.h"
#include "working_folder.h"

namespace fs = std::filesystem;
using namespace quellmark;

namespace {

fs::path pathOf(const std::string &utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string contentOf(const std::string &utf8Path)
{
    std::ifstream in(pathOf(utf8Path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Everything compile.bat writes, once it has ended and its output with it;
// a minute at most.
std::vector<std::u16string> wholeOutput(CompileRun &run)
{
    std::vector<std::u16string> lines;
    for (int wait = 0; wait < 6000; ++wait) {
        OutputLog::Batch batch = run.takeOutput();
        lines.insert(lines.end(), batch.lines.begin(), batch.lines.end());
        // Asked every time: the output ends only once the compiler's end is
        // collected.
        if (run.compilerHasEnded() && batch.finished)
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "compile.bat or its output did not end within a minute";
    return lines;
}

class CompileTest : public ::testing::Test
{
protected:
    std::string mission() const { return m_work.file("s0.mis"); }
    bool missionExists() const { return fs::exists(m_work.path() / "s0.mis"); }

    CompilerHost m_host;
    TestFolder m_work;
    TestFolder m_elsewhere;
};

TEST_F(CompileTest, MissingCompileBatIsReportedAndNothingRuns)
{
    try {
        CompileRun run(m_work.utf8());
        FAIL() << "compile started";
    } catch (const CompileError &error) {
        const std::string expected = "Could not start \"" + m_work.file("compile.bat") + "\": ";
        EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected) << error.what();
        EXPECT_GT(std::string(error.what()).size(), expected.size());
    }
}

TEST_F(CompileTest, OutputArrivesInOrderWithTheExitCode)
{
    writeCompiler(m_work, Compiler::ReportsErrors);
    CompileRun run(m_work.utf8());
    std::vector<std::u16string> expected;
    for (const std::string &line : kCompilerReport)
        expected.emplace_back(line.begin(), line.end());
    EXPECT_EQ(wholeOutput(run), expected);
    EXPECT_EQ(run.exitCode(), kReportExitCode);
    EXPECT_FALSE(run.wasStopped());
}

#ifndef _WIN32
// Wine's diagnostics would mix with the compiler's words, unless asked for.
TEST_F(CompileTest, WineKeepsItsDiagnosticsUnlessAsked)
{
    m_work.write("compile.bat", "echo \"WINEDEBUG=$WINEDEBUG\"\n");
    const char *before = std::getenv("WINEDEBUG");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    for (const char *asked : {static_cast<const char *>(nullptr), "warn+all"}) {
        SCOPED_TRACE(asked ? asked : "not set");
        if (asked)
            ::setenv("WINEDEBUG", asked, 1);
        else
            ::unsetenv("WINEDEBUG");
        CompileRun run(m_work.utf8());
        const std::string expected = std::string("WINEDEBUG=") + (asked ? asked : "-all");
        EXPECT_EQ(wholeOutput(run), std::vector<std::u16string>({{expected.begin(), expected.end()}}));
    }
    if (saved)
        ::setenv("WINEDEBUG", saved->c_str(), 1);
    else
        ::unsetenv("WINEDEBUG");
}
#endif

#ifndef _WIN32
// The first Wine program of a session leaves Wine's server running in a
// session of its own, holding the output it was given.
TEST_F(CompileTest, OutputEndsWithTheCompilerThoughWinesServerHoldsIt)
{
    const CompilerHost firstOfSession(WineServer::StartedByCompile);
    writeCompiler(m_work, Compiler::ReportsErrors);
    CompileRun run(m_work.utf8());
    EXPECT_EQ(wholeOutput(run).size(), kCompilerReport.size());
    EXPECT_EQ(run.exitCode(), kReportExitCode);
    EXPECT_TRUE(firstOfSession.serverRuns());
}

// Wine's cmd writes s0.mis into a file of that name in any case, as Windows
// does; a folder copied from Windows may hold S0.MIS.
TEST_F(CompileTest, MissionIsFoundByItsNameInAnyCase)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> earlier; // files holding "earlier\r\n" before
        const char *written;
        const char *left; // the file left holding "earlier\r\n"; nullptr: none
    };
    const Case cases[] = {
        {"written in capitals", {}, "S0.MIS", nullptr},
        {"S0.MIS written anew", {"S0.MIS"}, "S0.MIS", nullptr},
        {"s0.mis before S0.MIS", {"S0.MIS", "s0.mis"}, "s0.mis", "S0.MIS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string &name : c.earlier)
            m_work.write(name, "earlier\r\n");
        m_work.write("compile.bat", std::string("printf 'compiled\\r\\n' > ") + c.written + "\n");

        CompileRun run(m_work.utf8());
        run.moveMissionTo(m_elsewhere.file("out.mis"));

        EXPECT_EQ(m_elsewhere.read("out.mis"), kCompiledMission);
        EXPECT_EQ(m_work.listing(), c.left ? std::string(c.left) + " compile.bat " : "compile.bat ");
        if (c.left) {
            EXPECT_EQ(m_work.read(c.left), "earlier\r\n");
        }
        fs::remove(m_work.path() / "S0.MIS");
    }
}
#endif

TEST_F(CompileTest, StoppedCompilerEndsWithWhatItStartedAndNothingMoves)
{
    writeCompiler(m_work, Compiler::StartsWaitingChild);
    CompileRun run(m_work.utf8());
    for (int i = 0; i < 6000 && !fs::exists(m_work.path() / "waiting"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(m_work.path() / "waiting"));

    run.stop();
    // The output ends only when no process that could write it is left.
    EXPECT_EQ(wholeOutput(run), std::vector<std::u16string>{});
    EXPECT_TRUE(run.wasStopped());
    EXPECT_EQ(run.exitCode(), std::nullopt);
    m_work.write("release", "");
    // The waiting child, had it survived, would write the mission by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(missionExists());
    try {
        run.moveMissionTo(m_elsewhere.file("out.mis"));
        FAIL() << "a stopped compile moved its mission";
    } catch (const CompileError &error) {
        EXPECT_EQ(error.what(), "compile.bat was stopped: the mission \"" + mission() + "\" was not moved");
    }
    EXPECT_EQ(m_elsewhere.listing(), "");
}

// Whether compile.bat ended, leaving its helper running, within a minute.
bool helperOutlivesCompiler(CompileRun &run, const TestFolder &work)
{
    for (int wait = 0; wait < 6000; ++wait) {
        // Asked first: it collects compile.bat's end, and with it the exit code.
        const bool ended = run.compilerHasEnded();
        if (run.exitCode() && fs::exists(work.path() / "running"))
            return !ended;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "compile.bat did not end, or its helper not start, within a minute";
    return false;
}

// The compile runs until its helper ends too: the move waits for the
// mission the helper writes; Stop ends the helper and the output; so does
// dropping the compile, as the editor's end does.
TEST_F(CompileTest, HelperLeftRunningBelongsToTheCompile)
{
    enum class End { Stop, Release, Drop };
    struct Case
    {
        const char *name;
        Compiler compiler;
        End end;
    };
    const Case cases[] = {
        {"helper stopped", Compiler::LeavesHelper, End::Stop},
        {"helper released", Compiler::LeavesHelper, End::Release},
        {"orphaned helper stopped", Compiler::LeavesOrphanedHelper, End::Stop},
        {"orphaned helper released", Compiler::LeavesOrphanedHelper, End::Release},
        {"endless helper stopped", Compiler::LeavesEndlessHelper, End::Stop},
        {"endless helper dropped", Compiler::LeavesEndlessHelper, End::Drop},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *name : {"running", "release", "s0.mis"})
            fs::remove(m_work.path() / name);
        writeCompiler(m_work, c.compiler);
        const std::string destination = m_elsewhere.file("out.mis");
        std::optional<CompileRun> run(std::in_place, m_work.utf8());
        EXPECT_TRUE(helperOutlivesCompiler(*run, m_work));
        EXPECT_EQ(run->exitCode(), 0);

        if (c.end == End::Release) {
            m_work.write("release", "");
            run->moveMissionTo(destination);
            EXPECT_TRUE(run->compilerHasEnded());
            EXPECT_EQ(m_elsewhere.read("out.mis"), kCompiledMission);
            EXPECT_EQ(wholeOutput(*run), std::vector<std::u16string>{});
            fs::remove(pathOf(destination));
            continue;
        }
        if (c.end == End::Stop) {
            run->stop();
            EXPECT_TRUE(run->compilerHasEnded());
            EXPECT_EQ(wholeOutput(*run), std::vector<std::u16string>{});
            EXPECT_THROW(run->moveMissionTo(destination), CompileError);
        }
        run.reset();
        m_work.write("release", "");
        // The helper, had it survived, would write the mission by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_FALSE(missionExists());
        EXPECT_EQ(m_elsewhere.listing(), "");
    }
}

TEST_F(CompileTest, MissionNotWrittenByThisCompileIsReportedAndLeft)
{
    struct Case
    {
        const char *name;
        const char *earlierMission; // nullptr: none
        std::string endOfMessage;
    };
    const Case cases[] = {
        {"missing", nullptr, ""},
        {"stale", "earlier\r\n",
         " anew: the file there is left from an earlier compile and was not moved"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_work.path() / "s0.mis");
        if (c.earlierMission)
            m_work.write("s0.mis", c.earlierMission);
        writeCompiler(m_work, Compiler::WritesNothing);

        CompileRun run(m_work.utf8());
        try {
            run.moveMissionTo(m_elsewhere.file("out.mis"));
            FAIL() << "a mission was moved";
        } catch (const CompileError &error) {
            EXPECT_EQ(error.what(), "compile.bat ended without writing the mission \"" + mission()
                                        + "\"" + c.endOfMessage);
        }
        EXPECT_EQ(m_elsewhere.listing(), "");
        EXPECT_EQ(missionExists(), c.earlierMission != nullptr);
        if (c.earlierMission) {
            EXPECT_EQ(m_work.read("s0.mis"), c.earlierMission);
        }
    }
}

TEST_F(CompileTest, FreshMissionReachesTheChosenPath)
{
    struct Case
    {
        const char *name;
        std::string destination;
        const char *existing; // what lies there before; nullptr: nothing
        bool missionStays;
    };
    const std::string sep(pathSeparator());
    const Case cases[] = {
        {"new file", m_elsewhere.file("new.mis"), nullptr, false},
        {"over an existing file", m_elsewhere.file("old.mis"), "old\r\n", false},
        {"s0.mis itself", mission(), nullptr, true},
        {"s0.mis by another spelling", m_work.utf8() + sep + "." + sep + "s0.mis", nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A mission left from before must not count as this compile's.
        m_work.write("s0.mis", "earlier\r\n");
        if (c.existing)
            std::ofstream(pathOf(c.destination), std::ios::binary) << c.existing;
        writeCompiler(m_work, Compiler::WritesMission);

        CompileRun run(m_work.utf8());
        run.moveMissionTo(c.destination);

        EXPECT_EQ(contentOf(c.destination), kCompiledMission);
        EXPECT_EQ(missionExists(), c.missionStays);
    }
}

TEST_F(CompileTest, SlowCompilerIsWaitedForBeforeTheMove)
{
    writeCompiler(m_work, Compiler::WaitsForRelease);
    CompileRun run(m_work.utf8());
    EXPECT_FALSE(run.compilerHasEnded());

    m_work.write("release", "");
    run.moveMissionTo(m_elsewhere.file("slow.mis"));
    EXPECT_TRUE(run.compilerHasEnded());
    EXPECT_EQ(m_elsewhere.read("slow.mis"), kCompiledMission);
    EXPECT_FALSE(missionExists());
}

TEST_F(CompileTest, FailedMoveNamesBothFilesAndKeepsTheMission)
{
    writeCompiler(m_work, Compiler::WritesMission);
    const std::string destination = m_elsewhere.file("missing") + std::string(pathSeparator())
        + "out.mis";
    CompileRun run(m_work.utf8());
    try {
        run.moveMissionTo(destination);
        FAIL() << "moved into a missing folder";
    } catch (const CompileError &error) {
        EXPECT_EQ(error.what(), "The mission \"" + mission() + "\" could not be moved to \""
                                    + destination + "\": Invalid filename");
    }
    EXPECT_EQ(m_work.read("s0.mis"), kCompiledMission);
}

TEST_F(CompileTest, MissionMovesOntoAnotherFileSystem)
{
    const std::string mountPoint = m_elsewhere.file("tmpfs");
    fs::create_directory(pathOf(mountPoint));
    std::string why;
    if (!mountScratchFileSystem(mountPoint, why))
        GTEST_SKIP() << "No second file system to move onto (" << why << ")";
    struct Unmount
    {
        const std::string &at;
        ~Unmount() { unmountScratchFileSystem(at); }
    } unmount{mountPoint};

    const std::string sep(pathSeparator());
    std::ofstream(pathOf(mountPoint + sep + "over.mis"), std::ios::binary) << "old\r\n";
    for (const char *name : {"new.mis", "over.mis"}) {
        SCOPED_TRACE(name);
        writeCompiler(m_work, Compiler::WritesMission);
        CompileRun run(m_work.utf8());
        run.moveMissionTo(mountPoint + sep + name);

        EXPECT_EQ(contentOf(mountPoint + sep + name), kCompiledMission);
        EXPECT_FALSE(missionExists());
    }
    // No temporary file is left beside the destination.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(pathOf(mountPoint)))
        names.push_back(TestFolder::toUtf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new.mis", "over.mis"}));
}

} // namespace

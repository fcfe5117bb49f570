// What only Windows has: a mission in a network folder or in one too long
// to be a current folder, where cmd cannot work, is refused before anything
// runs; cmd runs the mission's compile.bat
// even where it is asked not to look in the current folder first; the system
// ends a compile's programs with the editor, however the editor ends.

#include <gtest/gtest.h>

#include "win32_api.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compile.h"
#include "compiler_stand_in.h"
#include "test_folder.h"

namespace fs = std::filesystem;
using namespace quellmark;

namespace {

// Sets an environment variable of this process, which cmd inherits, for
// the object's life.
class ScopedVariable
{
public:
    ScopedVariable(const wchar_t *name, const std::wstring &value)
        : m_name(name)
    {
        const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
        if (size > 0) {
            std::wstring old(size, L'\0');
            old.resize(::GetEnvironmentVariableW(name, old.data(), size));
            m_old = old;
        }
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(m_name, m_old ? m_old->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const wchar_t *m_name;
    std::optional<std::wstring> m_old;
};

std::vector<std::u16string> wholeOutput(CompileRun &run)
{
    std::vector<std::u16string> lines;
    for (int wait = 0; wait < 6000; ++wait) {
        OutputLog::Batch batch = run.takeOutput();
        lines.insert(lines.end(), batch.lines.begin(), batch.lines.end());
        if (run.compilerHasEnded() && batch.finished)
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "compile.bat or its output did not end within a minute";
    return lines;
}

// cmd gets compile.bat by its full path: neither one on PATH nor one in the
// process's current folder runs in its place, whatever the mission's
// folder is called. (Wine's cmd does not heed the variable that keeps
// Windows' cmd out of the current folder; there the quoting is what counts.)
TEST(CompileBat, IsRunByItsFullPath)
{
    TestFolder root;
    const fs::path mission = root.path() / fs::path(u8"mission a (b) & c; d'e ^ ! \u00FC 100%");
    const fs::path decoys = root.path() / "decoys";
    fs::create_directory(mission);
    fs::create_directory(decoys);
    std::ofstream(mission / "compile.bat", std::ios::binary) << "@echo mission\r\n";
    std::ofstream(decoys / "compile.bat", std::ios::binary) << "@echo decoy\r\n";
    const ScopedVariable noCurrentFolder(L"NoDefaultCurrentDirectoryInExePath", L"1");
    const wchar_t *searchPath = _wgetenv(L"PATH");
    const ScopedVariable path(L"PATH", decoys.wstring() + L";" + (searchPath ? searchPath : L""));
    struct BackWhenDone
    {
        fs::path folder = fs::current_path();
        ~BackWhenDone() { fs::current_path(folder); }
    } const back;
    fs::current_path(decoys);

    CompileRun run(TestFolder::toUtf8(mission));
    EXPECT_EQ(wholeOutput(run), std::vector<std::u16string>({u"mission"}));
    EXPECT_EQ(run.exitCode(), 0);
}

TEST(NetworkFolderCompile, IsRefusedWithTheReason)
{
    for (const std::string folder : {"\\\\server\\share\\mission", "//server/share/mission",
                                     "\\\\?\\UNC\\server\\share\\mission"}) {
        try {
            CompileRun run(folder);
            ADD_FAILURE() << "compile started in " << folder;
        } catch (const CompileError &error) {
            EXPECT_NE(std::string(error.what()).find("cannot run it in a network folder"), std::string::npos)
                << error.what();
        }
    }
}

// cmd works in the mission folder as its current folder, which holds 258
// characters at most: up to there a compile runs, though compile.bat's own
// path passes MAX_PATH; beyond, it is refused with the reason before
// anything runs.
TEST(LongFolderCompile, RunsUpTo258CharactersAndIsRefusedBeyond)
{
    for (const std::size_t length : {250, 254, 258, 259, 260, 300}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        TestFolder root;
        fs::path folder = root.path();
        while (TestFolder::toUtf8(folder).size() < length)
            folder /= std::string(std::min<std::size_t>(100, length - TestFolder::toUtf8(folder).size() - 1), 'm');
        fs::create_directories(folder);
        const std::string path = TestFolder::toUtf8(folder);
        ASSERT_EQ(path.size(), length);
        std::ofstream(folder / "compile.bat", std::ios::binary) << "@echo off\r\necho compiled> s0.mis\r\n";

        if (length <= 258) {
            CompileRun run(path);
            wholeOutput(run);
            EXPECT_EQ(run.exitCode(), 0);
            EXPECT_TRUE(run.wroteMission());
            continue;
        }
        try {
            CompileRun run(path);
            ADD_FAILURE() << "compile started";
        } catch (const CompileError &error) {
            EXPECT_EQ(std::string(error.what()),
                      "Could not start \"" + path + "\\compile.bat\": The command interpreter cannot run it in a "
                      "folder whose path is longer than 258 characters. Move the mission to a shorter path and "
                      "open it from there.");
        }
        EXPECT_FALSE(fs::exists(folder / "s0.mis"));
    }
}

// Killed, the editor closes no handle itself: the system closes them, and
// the job ends its processes with its last handle.
TEST(CompileJobDeathTest, EndsWithTheKilledEditor)
{
    // The child that dies runs this test anew from its start: it compiles
    // in the folder that the parent made and names in the environment.
    constexpr char kFolderVariable[] = "QUELLMARK_TEST_KILLED_EDITOR_FOLDER";
    std::optional<TestFolder> made;
    const char *given = std::getenv(kFolderVariable);
    if (!given) {
        made.emplace();
        writeCompiler(*made, Compiler::LeavesEndlessHelper);
        ::_putenv_s(kFolderVariable, made->utf8().c_str());
    }
    const std::string folder = given ? given : made->utf8();
    const std::filesystem::path running = std::filesystem::path(folder) / "running";
    EXPECT_EXIT(
        {
            // Dropped only by the end of the process.
            new CompileRun(folder);
            for (int wait = 0; wait < 6000 && !std::filesystem::exists(running); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::TerminateProcess(::GetCurrentProcess(), std::filesystem::exists(running) ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
    ::_putenv_s(kFolderVariable, "");
    made->write("release", "");
    // The helper, had it survived, would write the mission by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(std::filesystem::exists(made->path() / "s0.mis"));
}

} // namespace

// What only Windows has: a mission in a network folder, where cmd cannot
// work, is refused before anything runs; the system ends a compile's
// programs with the editor, however the editor ends.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "compile.h"
#include "compiler_stand_in.h"
#include "win32_api.h"

using namespace quellmark;

namespace {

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

// What only Windows has: a mission in a network folder, where cmd cannot
// work, is refused before anything runs.

#include <gtest/gtest.h>

#include <string>

#include "compile.h"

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

} // namespace

// The temporary files that saves cut short leave beside a section file: a
// save removes them, except those that may hold a later text than the file,
// which it keeps and names once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_folder.h"
#include "workspace.h"

using namespace quellmark;

namespace {

// A workspace in `folder` with CRC and FLGS bound.
void openCrcAndFlgs(Workspace &workspace, const TestFolder &folder)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    workspace.takeWorkingFolder();
    std::filesystem::current_path(previous);
    workspace.bind(0);
    workspace.bind(1);
}

std::filesystem::path fromUtf8(const std::string &path)
{
    return std::u8string(path.begin(), path.end());
}

// Saves CRC and FLGS; the names of the leftovers named, each checked to be there.
std::vector<std::string> saveCrcAndFlgs(Workspace &workspace)
{
    std::vector<std::string> named;
    for (const std::size_t section : {0, 1}) {
        for (const std::string &path : workspace.write(section, u"new\n")) {
            EXPECT_TRUE(std::filesystem::exists(fromUtf8(path))) << path;
            named.push_back(TestFolder::toUtf8(fromUtf8(path).filename()));
        }
    }
    std::ranges::sort(named);
    return named;
}

TEST(Leftovers, ThoseThatMayHoldALaterTextAreKeptAndNamedOnce)
{
    using std::chrono::hours;
    TestFolder folder;
    // CRC's file was last saved two hours ago; FLGS's file is missing.
    folder.write("crc.txt", "old\r\n");
    const auto now = std::filesystem::last_write_time(folder.path() / "crc.txt");
    std::filesystem::last_write_time(folder.path() / "crc.txt", now - hours(2));
    struct Leftover
    {
        std::string name;
        std::filesystem::file_time_type written;
        bool keptByFirstSave;
        bool keptBySecondSave;
    };
    const Leftover table[] = {
        {goneWritersTemporary("crc.txt", 1), now - hours(3), false, false},
        {goneWritersTemporary("crc.txt", 2), now - hours(1), true, false},
        {goneWritersTemporary("flgs.txt", 3), now - hours(3), true, false},
        // A file system that keeps times coarsely, or another machine's
        // clock, can show a leftover as newer than what a save just wrote.
        {goneWritersTemporary("crc.txt", 4), now + hours(24), true, true},
    };
    std::vector<std::string> kept;
    for (const Leftover &leftover : table) {
        folder.write(leftover.name, "left\r\n");
        std::filesystem::last_write_time(folder.path() / leftover.name, leftover.written);
        if (leftover.keptByFirstSave)
            kept.push_back(leftover.name);
    }
    std::ranges::sort(kept);

    Workspace workspace;
    openCrcAndFlgs(workspace, folder);
    EXPECT_EQ(saveCrcAndFlgs(workspace), kept);
    for (const Leftover &leftover : table)
        EXPECT_EQ(std::filesystem::exists(folder.path() / leftover.name), leftover.keptByFirstSave) << leftover.name;

    EXPECT_EQ(saveCrcAndFlgs(workspace), std::vector<std::string>());
    for (const Leftover &leftover : table)
        EXPECT_EQ(std::filesystem::exists(folder.path() / leftover.name), leftover.keptBySecondSave) << leftover.name;
    EXPECT_EQ(folder.read("crc.txt"), "new\r\n");
    EXPECT_EQ(folder.read("flgs.txt"), "new\r\n");
}

} // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "held_file_system.h"
#include "local_history.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

// A writer stuck in a flush on a hung disk as the program leaves: its
// temporary file goes at once, while it still waits. (Windows lets no other
// handle remove a file its writer holds open: there it goes once the
// writer returns.)
TEST(LocalHistoryPosix, AbandoningRemovesTheTemporaryFileOfAWriterStillFlushing)
{
    TestFolder data;
    HeldFileSystem disk;
    LocalHistory history(disk, data.file("history"), LocalHistory::Access::ReadWrite);
    history.record(2, HistoryEvent::Saved, std::string("first\r\n"));
    disk.holdFlushes();
    std::thread writer([&] { history.record(2, HistoryEvent::Saved, std::string(100'000, 'x')); });
    disk.waitForHeldFlush();
    history.abandon();
    std::size_t temporaries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(data.path() / "history"))
        temporaries += entry.path().filename().string().find(".~qm-") != std::string::npos;
    EXPECT_EQ(temporaries, 0u);
    disk.release();
    writer.join();
}

} // namespace

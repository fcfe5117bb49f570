#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "history_log.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

std::string line(std::uint64_t number)
{
    HistoryRecord record;
    record.version.number = number;
    record.version.textName = std::string(64, 'b');
    return recordLineOf(record);
}

// Each step changes the log, then reads on: all of it, or only what it gained.
TEST(LogFollower, ReadsWhatTheLogGainedOrAllOfItWhenItWasWrittenAnew)
{
    TestFolder data;
    const std::filesystem::path path = data.path() / "versions.log";
    const auto append = [&](const std::string &bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    };
    const auto rewrite = [&](const std::string &bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    struct Step
    {
        const char *what;
        std::function<void()> change;
        bool whole;
        // The records' numbers read, and what follows the last whole line.
        std::vector<std::uint64_t> numbers;
        std::size_t damaged = 0;
        std::string cut = {};
    };
    const std::string cut = line(6).substr(0, 30);
    const Step steps[] = {
        {"the first read", [&] { rewrite(line(1) + line(2)); }, true, {1, 2}},
        {"nothing new", [] {}, false, {}},
        {"a record appended", [&] { append(line(3)); }, false, {3}},
        {"a line that is no record", [&] { append("garbage\n" + line(4)); }, false, {4}, 1},
        {"a record being appended", [&] { append(cut); }, false, {}, 0, cut},
        {"the record whole", [&] { append(line(6).substr(30) + line(7)); }, false, {6, 7}},
        {"written anew, longer", [&] { rewrite(line(2) + line(7) + line(8) + line(9)); }, true, {2, 7, 8, 9}},
        {"written anew, as long", [&] { rewrite(line(2) + line(7) + line(9) + line(8)); }, true, {2, 7, 9, 8}},
        {"shorter", [&] { rewrite(line(1)); }, true, {1}},
        {"empty", [&] { rewrite(""); }, true, {}},
        {"a record after it was empty", [&] { append(line(10)); }, true, {10}},
    };
    LogFollower log(path.string());
    for (const Step &step : steps) {
        step.change();
        const LogFollower::Piece piece = log.readOn(nativeFileSystem());
        EXPECT_EQ(piece.whole, step.whole) << step.what;
        std::vector<std::uint64_t> numbers;
        for (const LogFollower::Line &read : piece.records)
            numbers.push_back(read.record.version.number);
        EXPECT_EQ(numbers, step.numbers) << step.what;
        EXPECT_EQ(piece.damaged.size(), step.damaged) << step.what;
        EXPECT_EQ(piece.cutRecord, step.cut) << step.what;
    }
}

} // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "local_history.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

constexpr std::size_t kFunc = 2;
const std::string kTextName(64, 'a');

HistoryRecord saved(std::uint64_t number, std::int64_t time)
{
    HistoryRecord record;
    record.version.number = number;
    record.version.time = time;
    record.version.section = kFunc;
    record.version.textName = kTextName;
    record.version.size = 3;
    record.version.lines = 1;
    return record;
}

HistoryRecord compiled(std::uint64_t number, std::int64_t time, std::uint64_t compile, std::size_t sections,
                       std::size_t section = kFunc)
{
    HistoryRecord record = saved(number, time);
    record.version.event = HistoryEvent::Compiled;
    record.version.section = section;
    record.version.compile = compile;
    record.version.compileSections = sections;
    return record;
}

HistoryRecord unlisted(HistoryRecord record)
{
    record.listed = false;
    return record;
}

TEST(HistoryRecords, ReadBackAsWritten)
{
    const HistoryRecord records[] = {
        saved(1, 1'800'000'000),
        compiled(7, -5, 6, 5),
        unlisted(compiled(9, 4, 6, 5, 4)),
    };
    for (const HistoryRecord &record : records) {
        const std::string line = recordLineOf(record);
        ASSERT_TRUE(line.ends_with('\n'));
        const std::optional<HistoryRecord> read = recordOf(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(read) << line;
        EXPECT_EQ(read->version, record.version) << line;
        EXPECT_EQ(read->listed, record.listed) << line;
    }
}

// A log crafted or damaged so that numbers collide or would wrap: every
// version that a record names whole is listed once, what cannot be numbered
// is told of once, and the history records on after it, across a restart.
TEST(HistoryRecords, HostileNumbersNeverHideAVersion)
{
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    struct Case
    {
        const char *what;
        std::vector<HistoryRecord> log;
        // The listed versions' times, oldest first.
        std::vector<std::int64_t> listed;
        bool toldOfDamage;
    };
    const Case cases[] = {
        {"a number that would wrap", {saved(1, 1), saved(kLargest, 2)}, {1}, true},
        {"numbers near the last one, and one past it",
         {saved(1, 1), saved(kLastRecordNumber - 10, 2), saved(kLastRecordNumber + 1, 3)}, {1, 2}, true},
        {"number 0", {saved(0, 1), saved(1, 2)}, {2}, true},
        {"duplicate numbers, different records", {saved(1, 1), saved(2, 2), saved(2, 3)}, {1, 2, 3}, false},
        {"the same record written twice", {saved(1, 1), saved(2, 2), saved(2, 2)}, {1, 2}, false},
        {"numbers out of order", {saved(5, 5), saved(3, 3)}, {3, 5}, false},
        {"a compile numbered 0", {saved(1, 1), compiled(2, 2, 0, 1)}, {1}, true},
        {"a compile named after a later record", {saved(1, 1), compiled(2, 2, 3, 1)}, {1}, true},
        {"a compile whose first number another record took",
         {saved(1, 1), compiled(1, 2, 1, 2), compiled(2, 2, 1, 2, 0)}, {1, 2, 2}, false},
    };
    for (const Case &c : cases) {
        TestFolder data;
        const std::string folder = data.file("history");
        std::filesystem::create_directories(data.path() / "history");
        {
            std::ofstream log(data.path() / "history" / "versions.log", std::ios::binary);
            for (const HistoryRecord &record : c.log)
                log << recordLineOf(record);
        }
        std::int64_t now = 100;
        const auto open = [&] {
            return LocalHistory(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite, [&] { return now; });
        };
        std::vector<std::int64_t> expected = c.listed;
        {
            LocalHistory history = open();
            const std::optional<HistoryProblem> told = history.load();
            EXPECT_EQ(told.has_value(), c.toldOfDamage) << c.what;
            EXPECT_FALSE(history.load()) << c.what << ": told once";
            std::vector<std::int64_t> listed;
            for (const HistoryVersion &version : history.versions())
                listed.insert(listed.begin(), version.time);
            EXPECT_EQ(listed, expected) << c.what;

            history.record(kFunc, HistoryEvent::Saved, std::string("after\r\n"));
            std::array<std::optional<std::string>, kSectionCount> files;
            files[kFunc] = "compiled\r\n";
            history.recordCompile(files, 0);
            expected.push_back(now);
            expected.push_back(now);
        }
        LocalHistory restarted = open();
        restarted.load();
        std::vector<std::int64_t> listed;
        for (const HistoryVersion &version : restarted.versions())
            listed.insert(listed.begin(), version.time);
        EXPECT_EQ(listed, expected) << c.what << ", after a restart";
        const std::optional<CompiledVersions> compile = restarted.lastGoodCompile();
        ASSERT_TRUE(compile) << c.what;
        EXPECT_EQ(compile->time, now) << c.what;

        // A prune writes the numbers as they are listed: the next start
        // lists the same versions under the same numbers, and tells nothing.
        EXPECT_FALSE(restarted.prune(HistoryRetention{})) << c.what;
        LocalHistory pruned = open();
        EXPECT_FALSE(pruned.load()) << c.what;
        EXPECT_EQ(pruned.versions(), restarted.versions()) << c.what;
    }
}

} // namespace

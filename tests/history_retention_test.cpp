#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "history_retention.h"

using namespace quellmark;

namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;

// A version: its section, its day, its text's name and thousands of bytes.
struct Version
{
    std::size_t section;
    std::int64_t day;
    std::string text;
    std::uint64_t kilobytes = 1;
    bool mustKeep = false;
};

TEST(HistoryRetention, KeepsWhatMustStayThenTheNewestWithinTheLimit)
{
    struct Case
    {
        const char *what;
        std::vector<Version> oldestFirst;
        // In bytes; each record takes 100 besides its text.
        std::uint64_t limit;
        // The indexes of the versions kept.
        std::string kept;
    };
    const Case cases[] = {
        {"all while under the limit", {{0, 0, "a"}, {0, 1, "b"}, {0, 2, "c"}, {0, 3, "d"}}, 10'000, "0 1 2 3"},
        {"the oldest first beyond the newest of each section",
         {{0, 0, "a"}, {0, 1, "b"}, {0, 2, "c"}, {0, 3, "d"}}, 2'500, "2 3"},
        {"the rules' versions before newer others",
         {{0, 0, "a"}, {1, 1, "b"}, {1, 2, "c"}, {1, 3, "d"}, {1, 4, "e"}}, 3'300, "0 3 4"},
        {"the newest of the last days when they take more than the limit",
         {{0, 24, "a"}, {0, 25, "b"}, {0, 26, "c"}, {0, 27, "d"}, {0, 28, "e"}}, 2'200, "3 4"},
        {"what must stay, past the limit too",
         {{0, 0, "a", 3, true}, {0, 28, "b"}, {0, 29, "c"}}, 3'500, "0"},
        {"what must stay, then the newest",
         {{0, 0, "a", 1, true}, {0, 27, "b"}, {0, 28, "c"}, {0, 29, "d"}}, 3'500, "0 2 3"},
        {"versions that share a text count it once",
         {{0, 1, "b"}, {0, 27, "a"}, {0, 28, "a"}, {0, 29, "a"}}, 1'400, "1 2 3"},
        {"nothing at a limit of 0 but what must stay",
         {{0, 28, "a"}, {1, 29, "b", 1, true}}, 0, "1"},
    };
    HistoryRetention rules;
    rules.newestPerSection = 2;
    rules.keptSeconds = 7 * kDay;
    const std::int64_t now = 30 * kDay;
    for (const Case &c : cases) {
        std::vector<RetentionCandidate> candidates;
        for (const Version &v : c.oldestFirst)
            candidates.push_back({v.section, v.day * kDay, v.text, v.kilobytes * 1000, 100, v.mustKeep});
        rules.byteLimit = c.limit;
        const std::vector<bool> kept = retainedCandidates(candidates, now, rules);
        std::string indexes;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i])
                indexes += (indexes.empty() ? "" : " ") + std::to_string(i);
        }
        EXPECT_EQ(indexes, c.kept) << c.what;
    }
}

} // namespace

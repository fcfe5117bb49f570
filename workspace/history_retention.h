#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quellmark {

// How much of the history pruning keeps: the newest versions of each
// section, every version of the last days, and those of the last good
// compile. Beyond those, the oldest versions go first until the history
// takes no more than `byteLimit` bytes; where those want more, the newest
// of them stay.
struct HistoryRetention
{
    std::uint64_t byteLimit = 200 * 1024 * 1024;
    std::size_t newestPerSection = 100;
    std::int64_t keptSeconds = 7 * 24 * 60 * 60;
};

// A record that pruning may keep or drop.
struct RetentionCandidate
{
    std::size_t section = 0;
    // Seconds since 1970-01-01 UTC.
    std::int64_t time = 0;
    std::string textName;
    // What the text's file and the record take on the disk.
    std::uint64_t textBytes = 0;
    std::uint64_t recordBytes = 0;
    // Of the last good compile, or a text the running session loaded: kept
    // whatever it takes.
    bool mustKeep = false;
};

// Which of the candidates, oldest first, stay at `now`. Versions that share
// a text count its bytes once. Those that must stay come first, then the
// newest of those the rules want, then the newest of the others, as long
// as the total stays within the limit.
std::vector<bool> retainedCandidates(const std::vector<RetentionCandidate> &oldestFirst, std::int64_t now,
                                     const HistoryRetention &rules);

} // namespace quellmark

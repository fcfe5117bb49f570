#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "history_records.h"

namespace quellmark {

// Reads the history's log, which grows by appends, a piece at a time: what
// it gained since the last read, or all of it again once it got shorter or
// a prune wrote it anew (the last whole line read is no longer where it was).
class LogFollower
{
public:
    struct Line
    {
        HistoryRecord record;
        std::string_view line;
    };
    struct Piece
    {
        // All of the log, not only what it gained.
        bool whole = false;
        std::string bytes;
        // Into `bytes`.
        std::vector<Line> records;
        std::vector<std::string> damaged;
        // After the last whole line: a record cut by a kill, or one being
        // appended meanwhile. Read again with the next piece.
        std::string_view cutRecord;
    };

    explicit LogFollower(std::string path);

    // Throws what the read throws.
    Piece readOn(FileSystem &fs);
    // The log as a prune wrote it anew, read to its end.
    void restartAfter(std::string_view log);
    void forget();

private:
    std::string m_path;
    std::uint64_t m_offset = 0;
    std::string m_lastLine;
};

} // namespace quellmark

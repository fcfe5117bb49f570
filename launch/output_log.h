#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quellmark {

// The lines a program writes, cut and decoded as its bytes arrive, until
// someone takes them. Only the newest kKeptLines wait: older ones are
// dropped, but still counted.
class OutputLog
{
public:
    static constexpr std::size_t kKeptLines = 10'000;
    // Bytes; a longer line goes on in the next one, so that output without
    // line breaks still comes in lines of a bounded size. A UTF-8 character
    // is never cut in two.
    static constexpr std::size_t kLongestLine = 1024;

    // LF ends a line, and a CR right before it is dropped.
    void append(std::string_view bytes);
    // The output has ended: an unfinished last line counts as a line.
    void finish();

    struct Batch
    {
        // Oldest first.
        std::vector<std::u16string> lines;
        // Lines left waiting for the next take.
        std::size_t waiting = 0;
        // Every line so far, taken, waiting or dropped.
        std::uint64_t lineCount = 0;
        // The output has ended, and every line has been taken.
        bool finished = false;
    };
    // The oldest waiting lines, as many as fit in `characters` (one at
    // least), so that whoever shows them can do so in portions.
    Batch take(std::size_t characters = SIZE_MAX);

private:
    // Takes the first `length` unfinished bytes as the next line.
    void addLine(std::size_t length);

    std::string m_unfinished;
    std::deque<std::u16string> m_waiting;
    std::uint64_t m_lineCount = 0;
    bool m_finished = false;
};

} // namespace quellmark

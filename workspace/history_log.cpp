/*
 * Follows a growing log by remembering how far it has read and the last whole line up to there.
 * Each read starts at that line again: finding it in place means the new bytes simply follow it,
 * and anything else makes the whole log be read anew. Whole lines become records or damaged names,
 * while a cut last line stays unread for the next call.
 */
#include "history_log.h"

namespace quellmark {

namespace {

// The last line of lines that end with a line end, its line end included.
std::string lastLineOf(std::string_view lines)
{
    if (lines.empty())
        return {};
    const std::size_t previous = lines.size() < 2 ? std::string_view::npos : lines.rfind('\n', lines.size() - 2);
    return std::string(lines.substr(previous == std::string_view::npos ? 0 : previous + 1));
}

} // namespace

LogFollower::LogFollower(std::string path)
    : m_path(std::move(path))
{
}

LogFollower::Piece LogFollower::readOn(FileSystem &fs)
{
    Piece piece;
    piece.whole = m_offset == 0;
    fs.peekFileFrom(m_path, m_offset - m_lastLine.size(), piece.bytes);
    if (!piece.whole && !std::string_view(piece.bytes).starts_with(m_lastLine)) {
        piece.bytes.clear();
        fs.peekFile(m_path, piece.bytes);
        piece.whole = true;
    }
    // Must come before start is measured: a whole piece does not begin with a line already
    // counted.
    if (piece.whole)
        forget();
    const std::string_view bytes = piece.bytes;
    const std::size_t start = m_lastLine.size();
    std::size_t used = start;
    for (std::size_t end; (end = bytes.find('\n', used)) != std::string_view::npos; used = end + 1) {
        const std::string_view line = bytes.substr(used, end - used);
        if (line.empty())
            continue;
        if (std::optional<HistoryRecord> record = recordOf(line))
            piece.records.push_back({std::move(*record), line});
        else
            piece.damaged.push_back(damagedLineName(line));
    }
    piece.cutRecord = bytes.substr(used);
    // After "a\nb\n" the offset is 4. Once the file gains "c\nd", the read from 2 gives "b\nc\nd":
    // start is 2, used is 4, and the offset becomes 6, just before the cut "d".
    if (used != start) {
        m_lastLine = lastLineOf(bytes.substr(0, used));
        m_offset += used - start;
    }
    return piece;
}

void LogFollower::restartAfter(std::string_view log)
{
    m_offset = log.size();
    m_lastLine = lastLineOf(log);
}

void LogFollower::forget()
{
    m_offset = 0;
    m_lastLine.clear();
}

} // namespace quellmark

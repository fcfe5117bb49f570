#include "output_log.h"

#include <algorithm>

#include "console_text.h"

namespace quellmark {

// A line may grow one byte past the longest, for the CR of a CR LF: until
// the byte after that CR arrives, it is not known where the line ends.
void OutputLog::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (bytes.front() == '\n') {
            bytes.remove_prefix(1);
            if (!m_unfinished.empty() && m_unfinished.back() == '\r')
                m_unfinished.pop_back();
            addLine(m_unfinished.size());
        } else if (m_unfinished.size() > kLongestLine) {
            addLine(characterSafeCut(m_unfinished, kLongestLine));
        } else {
            const std::size_t room = kLongestLine + 1 - m_unfinished.size();
            const std::size_t length = std::min({bytes.find('\n'), bytes.size(), room});
            m_unfinished.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
            if (m_unfinished.size() > kLongestLine && m_unfinished.back() != '\r')
                addLine(characterSafeCut(m_unfinished, kLongestLine));
        }
    }
}

// What is left unfinished ends without a line feed: a CR there is a lone
// one, shown as any other control character.
void OutputLog::finish()
{
    if (m_unfinished.size() > kLongestLine)
        addLine(characterSafeCut(m_unfinished, kLongestLine));
    if (!m_unfinished.empty())
        addLine(m_unfinished.size());
    m_finished = true;
}

OutputLog::Batch OutputLog::take(std::size_t characters)
{
    Batch batch;
    std::size_t taken = 0;
    while (!m_waiting.empty() && (batch.lines.empty() || taken + m_waiting.front().size() <= characters)) {
        taken += m_waiting.front().size();
        batch.lines.push_back(std::move(m_waiting.front()));
        m_waiting.pop_front();
    }
    batch.waiting = m_waiting.size();
    batch.lineCount = m_lineCount;
    batch.finished = m_finished && m_waiting.empty();
    return batch;
}

void OutputLog::addLine(std::size_t length)
{
    m_waiting.push_back(decodeConsoleLine(std::string_view(m_unfinished).substr(0, length)));
    m_unfinished.erase(0, length);
    ++m_lineCount;
    if (m_waiting.size() > kKeptLines)
        m_waiting.pop_front();
}

} // namespace quellmark

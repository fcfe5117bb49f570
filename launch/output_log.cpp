#include "output_log.h"

#include <algorithm>
#include <iterator>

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
            addLine(kLongestLine);
        } else {
            const std::size_t room = kLongestLine + 1 - m_unfinished.size();
            const std::size_t length = std::min({bytes.find('\n'), bytes.size(), room});
            m_unfinished.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
            if (m_unfinished.size() > kLongestLine && m_unfinished.back() != '\r')
                addLine(kLongestLine);
        }
    }
}

// What is left unfinished ends without a line feed: a CR there is a lone
// one, shown as any other control character.
void OutputLog::finish()
{
    if (m_unfinished.size() > kLongestLine)
        addLine(kLongestLine);
    if (!m_unfinished.empty())
        addLine(m_unfinished.size());
    m_finished = true;
}

OutputLog::Batch OutputLog::take()
{
    Batch batch{{std::make_move_iterator(m_waiting.begin()), std::make_move_iterator(m_waiting.end())},
                m_lineCount, m_finished};
    m_waiting.clear();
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

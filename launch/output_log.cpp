#include "output_log.h"

#include <iterator>

#include "console_text.h"

namespace quellmark {

void OutputLog::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t room = kLongestLine - m_unfinished.size();
        const std::size_t end = bytes.find('\n');
        if (end != std::string_view::npos && end <= room) {
            m_unfinished.append(bytes.substr(0, end));
            bytes.remove_prefix(end + 1);
            completeLine();
        } else if (bytes.size() <= room) {
            m_unfinished.append(bytes);
            return;
        } else {
            m_unfinished.append(bytes.substr(0, room));
            bytes.remove_prefix(room);
            completeLine();
        }
    }
}

void OutputLog::finish()
{
    if (!m_unfinished.empty())
        completeLine();
    m_finished = true;
}

OutputLog::Batch OutputLog::take()
{
    Batch batch{{std::make_move_iterator(m_waiting.begin()), std::make_move_iterator(m_waiting.end())},
                m_lineCount, m_finished};
    m_waiting.clear();
    return batch;
}

void OutputLog::completeLine()
{
    std::string_view line = m_unfinished;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    m_waiting.push_back(decodeConsoleLine(line));
    m_unfinished.clear();
    ++m_lineCount;
    if (m_waiting.size() > kKeptLines)
        m_waiting.pop_front();
}

} // namespace quellmark

/*
 * Keeps messages in a deque ordered by output line, which the binary searches rely on: messages
 * are appended unchecked, so callers must add them in rising line order. The current message is
 * remembered by line number, not position, so dropping older messages cannot leave it dangling.
 */
#include "compiler_messages.h"

#include <algorithm>

namespace quellmark {

namespace {

bool isBefore(const CompilerMessage &message, std::uint64_t outputLine)
{
    return message.outputLine < outputLine;
}

} // namespace

CompilerMessages::CompilerMessages(QObject *parent)
    : QObject(parent)
{
}

void CompilerMessages::restart()
{
    m_messages.clear();
    m_current.reset();
    emit restarted();
}

void CompilerMessages::add(CompilerMessage message)
{
    m_messages.push_back(std::move(message));
    emit added(m_messages.back());
}

void CompilerMessages::dropBefore(std::uint64_t outputLine)
{
    // Nothing older to drop means no signal; a message on outputLine itself stays.
    if (m_messages.empty() || m_messages.front().outputLine >= outputLine)
        return;
    m_messages.erase(m_messages.begin(), std::lower_bound(m_messages.begin(), m_messages.end(), outputLine, isBefore));
    emit droppedBefore(outputLine);
}

void CompilerMessages::step(MessageStep direction)
{
    if (m_messages.empty())
        return;
    // Without a current message, Next takes this first one.
    auto next = m_messages.begin();
    if (m_current && direction == MessageStep::Next) {
        // Works even if the current message was dropped: from 5, with 8 and 12 left, Next gives 8.
        next = std::upper_bound(m_messages.begin(), m_messages.end(), *m_current,
                                [](std::uint64_t line, const CompilerMessage &message) { return line < message.outputLine; });
        if (next == m_messages.end())
            next = m_messages.begin();
    } else if (direction == MessageStep::Previous) {
        // With messages on 3, 7 and 9, Previous goes from 7 to 3, and from 3 round to 9.
        next = m_current ? std::lower_bound(m_messages.begin(), m_messages.end(), *m_current, isBefore)
                         : m_messages.end();
        next = next == m_messages.begin() ? m_messages.end() - 1 : next - 1;
    }
    m_current = next->outputLine;
    emit chosen(*next);
}

bool CompilerMessages::choose(std::uint64_t outputLine)
{
    const auto found = std::lower_bound(m_messages.begin(), m_messages.end(), outputLine, isBefore);
    if (found == m_messages.end() || found->outputLine != outputLine)
        return false;
    m_current = outputLine;
    emit chosen(*found);
    return true;
}

} // namespace quellmark

#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include <QObject>

#include "compiler_message.h"

namespace quellmark {

enum class MessageStep { Next, Previous };

// The last compile's messages, as far as the output window keeps their
// lines, and the one the author went to last. Going to a message is
// announced to whoever shows it: the editors, the output window.
class CompilerMessages : public QObject
{
    Q_OBJECT

public:
    explicit CompilerMessages(QObject *parent = nullptr);

    const std::deque<CompilerMessage> &all() const { return m_messages; }

    // A compile starts: the last one's messages go.
    void restart();
    void add(CompilerMessage message);
    // The output window let the lines before `outputLine` go.
    void dropBefore(std::uint64_t outputLine);

    // Goes to the next or previous message, wrapping around at either end.
    void step(MessageStep direction);
    // Goes to the message on the output's line; false when it holds none.
    bool choose(std::uint64_t outputLine);

signals:
    void restarted();
    void added(const quellmark::CompilerMessage &message);
    void droppedBefore(std::uint64_t outputLine);
    void chosen(const quellmark::CompilerMessage &message);

private:
    std::deque<CompilerMessage> m_messages;
    // The output line of the message gone to last, which may have been dropped since.
    std::optional<std::uint64_t> m_current;
};

} // namespace quellmark

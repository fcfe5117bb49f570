#include "line_marks.h"

#include <algorithm>

#include <QTextBlock>
#include <QTextDocument>

using namespace quellmark;

LineMarks::LineMarks(QTextDocument *document)
    : QObject(document)
    , m_document(document)
    , m_length(document->characterCount())
{
    connect(document, &QTextDocument::contentsChange, this, &LineMarks::followContents);
}

void LineMarks::add(const CompilerMessage &message)
{
    m_marks.push_back({message, startOfLine(message.place.line)});
    emit changed();
}

void LineMarks::removeBefore(std::uint64_t outputLine)
{
    const auto kept = std::find_if(m_marks.begin(), m_marks.end(),
                                   [outputLine](const Mark &mark) { return mark.message.outputLine >= outputLine; });
    if (kept == m_marks.begin())
        return;
    m_marks.erase(m_marks.begin(), kept);
    emit changed();
}

void LineMarks::returnToMessageLines()
{
    if (m_marks.empty())
        return;
    for (Mark &mark : m_marks)
        mark.at = startOfLine(mark.message.place.line);
    emit changed();
}

void LineMarks::clear()
{
    if (m_marks.empty())
        return;
    m_marks.clear();
    emit changed();
}

std::optional<int> LineMarks::lineOf(std::uint64_t outputLine) const
{
    for (const Mark &mark : m_marks) {
        if (mark.message.outputLine == outputLine)
            return mark.at.blockNumber() + 1;
    }
    return std::nullopt;
}

QHash<int, MessageSeverity> LineMarks::severitiesBetween(int first, int last) const
{
    QHash<int, MessageSeverity> severities;
    for (const Mark &mark : m_marks) {
        const int position = mark.at.position();
        if (position < first || position > last)
            continue;
        const int block = mark.at.blockNumber();
        severities.insert(block, std::max(severities.value(block, MessageSeverity::Warning), mark.message.severity));
    }
    return severities;
}

QString LineMarks::messagesOn(const QTextBlock &block) const
{
    QStringList texts;
    for (const Mark &mark : m_marks) {
        if (mark.at.block() == block)
            texts << QString::fromStdU16String(mark.message.text);
    }
    return texts.join(QLatin1Char('\n'));
}

// A line past the text's end is marked on its last line, where going to
// it puts the caret.
QTextCursor LineMarks::startOfLine(int line) const
{
    return QTextCursor(m_document->findBlockByNumber(std::clamp(line, 1, m_document->blockCount()) - 1));
}

// A change that leaves nothing of the text before it is a load, not an
// edit: loading empties the document, then fills it, which would gather
// every mark at the end.
void LineMarks::followContents(int position, int removed)
{
    const bool replacedAll = position == 0 && removed >= m_length - 1;
    m_length = m_document->characterCount();
    if (replacedAll)
        returnToMessageLines();
}

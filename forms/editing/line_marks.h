#pragma once

#include <cstdint>
#include <optional>
#include <deque>

#include <QHash>
#include <QObject>
#include <QTextCursor>

#include "compiler_message.h"

class QTextBlock;
class QTextDocument;

// The marks of compiler messages on the lines of one section's text. Each
// keeps to its line as lines are added or removed above it; when the whole
// text is replaced, or the section takes its file's text again, the marks go
// back to the lines their messages name.
class LineMarks : public QObject
{
    Q_OBJECT

public:
    explicit LineMarks(QTextDocument *document);

    void add(const quellmark::CompilerMessage &message);
    void removeBefore(std::uint64_t outputLine);
    void clear();
    // The text is the file's again, which the messages speak of.
    void returnToMessageLines();

    // The 1-based line where the message's mark stands now; none when the
    // message has no mark here.
    std::optional<int> lineOf(std::uint64_t outputLine) const;
    // The gravest mark on each block that starts between the two
    // positions, by block number.
    QHash<int, quellmark::MessageSeverity> severitiesBetween(int first, int last) const;
    // The texts of the messages marked on the block, one a line.
    QString messagesOn(const QTextBlock &block) const;

signals:
    void changed();

private:
    struct Mark
    {
        quellmark::CompilerMessage message;
        QTextCursor at;
    };

    QTextCursor startOfLine(int line) const;
    void followContents(int position, int removed);

    QTextDocument *m_document;
    std::deque<Mark> m_marks;
    // The document's length before its latest change.
    int m_length;
};

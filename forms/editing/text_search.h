#pragma once

#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

class QPlainTextEdit;

namespace quellmark {

struct SearchQuery
{
    QString text;
    bool matchCase = false;
    bool wholeWords = false;
    bool regularExpression = false;

    friend bool operator==(const SearchQuery &, const SearchQuery &) = default;
};

enum class SearchDirection { Forward, Backward };

// What a Replace leaves for the Replace or Find Next after it: the line it
// changed, as it was, and the match of that line reached last. They go on
// with that line's matches rather than with those of the changed text, as
// Replace All would.
class PendingMatches
{
private:
    friend class TextSearch;

    // Where the line's offset now lies: the replacements before it moved it.
    int positionOf(qsizetype offset) const { return m_lineStart + int(offset) + m_shift; }

    SearchQuery m_query;
    QPointer<const QTextDocument> m_document;
    int m_revision = 0;
    QString m_line;
    int m_lineStart = 0;
    int m_shift = 0;
    // Selected, or replaced with the caret left after its replacement.
    QRegularExpressionMatch m_match;
    bool m_replaced = false;
};

// Finds and replaces the matches of one query in editors' documents. A match
// lies within one line; a line's matches are those a scan from its start
// meets, each taken once, in that order.
class TextSearch
{
public:
    explicit TextSearch(const SearchQuery &query);

    // Why the query cannot be searched for; empty when it can.
    QString problem() const;

    // Selects the next match after (or the last one before) the caret of
    // editors[current], going on through the following (or preceding)
    // editors and around to the start. A selection that is a match counts
    // as the current one. Returns the index of the editor that holds the
    // selected match, or -1 when there is none.
    qsizetype find(const QList<QPlainTextEdit *> &editors, qsizetype current, SearchDirection direction,
                   PendingMatches &pending) const;

    // Replaces the editor's selection when it is a match; one undo step.
    bool replaceSelection(QPlainTextEdit *editor, const QString &replacement, PendingMatches &pending) const;

    // Replaces every match the document held when called, each once, in one
    // undo step, and returns how many there were. Without matches the
    // document is not touched.
    int replaceAll(QTextDocument *document, const QString &replacement) const;

private:
    QRegularExpressionMatch matchFrom(const QString &line, qsizetype from) const;
    QRegularExpressionMatch matchAfter(const QString &line, const QRegularExpressionMatch &match) const;

    QTextCursor firstFrom(QTextDocument *document, int position, bool pastEmptyMatchThere) const;
    QTextCursor lastBefore(QTextDocument *document, int position) const;
    QTextCursor nextPending(QTextDocument *document, PendingMatches &pending) const;
    bool continues(const PendingMatches &pending, const QPlainTextEdit *editor) const;
    PendingMatches selectedMatch(const QPlainTextEdit *editor) const;

    SearchQuery m_query;
    QRegularExpression m_pattern;
};

} // namespace quellmark

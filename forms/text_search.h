#pragma once

#include <QList>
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
};

enum class SearchDirection { Forward, Backward };

// Finds and replaces the matches of one query in editors' documents. A match
// lies within one line.
class TextSearch
{
public:
    explicit TextSearch(const SearchQuery &query);

    // Why the query cannot be searched for; empty when it can.
    QString problem() const;

    // Selects the next match after (or before) the caret of editors[current],
    // going on through the following (or preceding) editors and around to
    // the start. Returns the index of the editor that holds the selected
    // match, or -1 when there is none.
    qsizetype find(const QList<QPlainTextEdit *> &editors, qsizetype current, SearchDirection direction) const;

    // Replaces the editor's selection when it is a match; one undo step.
    bool replaceSelection(QPlainTextEdit *editor, const QString &replacement) const;

    // Replaces every match in the document in one undo step, and returns
    // how many there were. Without matches the document is not touched.
    int replaceAll(QTextDocument *document, const QString &replacement) const;

private:
    QTextCursor findFrom(QTextDocument *document, int position, SearchDirection direction) const;

    QString m_text;
    QRegularExpression m_pattern;
    QTextDocument::FindFlags m_flags;
};

} // namespace quellmark

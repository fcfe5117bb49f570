#include "text_search.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

namespace quellmark {

namespace {

bool sameSpan(const QTextCursor &a, const QTextCursor &b)
{
    return a.selectionStart() == b.selectionStart() && a.selectionEnd() == b.selectionEnd();
}

} // namespace

// Plain text is searched as an escaped pattern, so that both kinds of query
// take the same path through the document.
TextSearch::TextSearch(const SearchQuery &query)
    : m_text(query.text)
    , m_pattern(query.regularExpression ? query.text : QRegularExpression::escape(query.text))
{
    if (query.matchCase)
        m_flags |= QTextDocument::FindCaseSensitively;
    if (query.wholeWords)
        m_flags |= QTextDocument::FindWholeWords;
}

QString TextSearch::problem() const
{
    if (m_text.isEmpty())
        return QCoreApplication::translate("TextSearch", "Type the text to find.");
    if (!m_pattern.isValid())
        return QCoreApplication::translate("TextSearch", "The regular expression is not valid: %1.")
            .arg(m_pattern.errorString());
    return {};
}

// Forward: the first match that starts at `position` or after it. Backward:
// the last match that starts before it.
QTextCursor TextSearch::findFrom(QTextDocument *document, int position, SearchDirection direction) const
{
    if (direction == SearchDirection::Forward)
        return position < document->characterCount() ? document->find(m_pattern, position, m_flags) : QTextCursor();
    return position > 0 ? document->find(m_pattern, position - 1, m_flags | QTextDocument::FindBackward)
                        : QTextCursor();
}

qsizetype TextSearch::find(const QList<QPlainTextEdit *> &editors, qsizetype current, SearchDirection direction) const
{
    if (!problem().isEmpty())
        return -1;
    const bool forward = direction == SearchDirection::Forward;
    const QTextCursor caret = editors[current]->textCursor();
    QTextCursor match = findFrom(editors[current]->document(), forward ? caret.selectionEnd() : caret.selectionStart(),
                                 direction);
    // An empty match at the caret is where the last search stopped.
    if (!match.isNull() && sameSpan(match, caret))
        match = findFrom(editors[current]->document(), caret.position() + 1, direction);
    qsizetype index = current;
    // The other editors in turn, then the first one again from its far end.
    for (qsizetype step = 1; match.isNull() && step <= editors.size(); ++step) {
        index = (current + (forward ? step : editors.size() - step)) % editors.size();
        QTextDocument *document = editors[index]->document();
        match = findFrom(document, forward ? 0 : document->characterCount(), direction);
    }
    if (match.isNull())
        return -1;
    editors[index]->setTextCursor(match);
    return index;
}

bool TextSearch::replaceSelection(QPlainTextEdit *editor, const QString &replacement) const
{
    if (!problem().isEmpty())
        return false;
    QTextCursor selection = editor->textCursor();
    const QTextCursor match = findFrom(editor->document(), selection.selectionStart(), SearchDirection::Forward);
    if (match.isNull() || !sameSpan(match, selection))
        return false;
    selection.insertText(replacement);
    editor->setTextCursor(selection);
    return true;
}

int TextSearch::replaceAll(QTextDocument *document, const QString &replacement) const
{
    if (!problem().isEmpty())
        return 0;
    QTextCursor match = findFrom(document, 0, SearchDirection::Forward);
    if (match.isNull())
        return 0;
    // One edit block: one undo step, and one layout of the changed text at its end.
    QTextCursor edit(document);
    edit.beginEditBlock();
    int count = 0;
    while (!match.isNull()) {
        const bool empty = !match.hasSelection();
        match.insertText(replacement);
        ++count;
        // Past an empty match lies at least one character, or it would be found again.
        match = findFrom(document, match.position() + (empty ? 1 : 0), SearchDirection::Forward);
    }
    edit.endEditBlock();
    return count;
}

} // namespace quellmark

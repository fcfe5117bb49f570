#include "text_search.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <utility>

namespace quellmark {

namespace {

// Each line is made valid UTF-16 once (searchableText); checking it again at
// every match would make a long line's matches cost its length each.
constexpr auto kMatchOptions = QRegularExpression::DontCheckSubjectStringMatchOption;

bool isSurrogatePairAt(const QString &line, qsizetype index)
{
    return index + 1 < line.size() && line[index].isHighSurrogate() && line[index + 1].isLowSurrogate();
}

// A pattern can't be matched against a lone surrogate: it is searched as
// U+FFFD, one character for one, so that positions hold.
QString searchableText(const QTextBlock &block)
{
    QString text = block.text();
    if (QStringView(text).isValidUtf16())
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isSurrogatePairAt(text, i))
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Never into the middle of a surrogate pair, where no match can start.
qsizetype nextCharacter(const QString &line, qsizetype index)
{
    return index + (isSurrogatePairAt(line, index) ? 2 : 1);
}

// The characters of words: letters, digits and the underscore, as
// QChar::isLetterOrNumber() knows them. Spelled out: what \w takes grows
// with newer versions of PCRE2.
constexpr QStringView kWordCharacter = u"[\\p{L}\\p{N}_]";

// Whole words within the pattern: where a match would run into a word, the
// pattern tries its other ways at that place (a longer alternative, a lazy
// quantifier taking more) before the search moves on. The groups keep their
// numbers. Settings such as (*UCP) count only at the very start; \E ends a
// \Q left open, and alone stands for nothing; a line end ends a comment that
// (?x) let run to the pattern's end. The settings are moved and the line end
// added only where the pattern compiles with them alone.
QRegularExpression wholeWordsOf(const QRegularExpression &pattern)
{
    static const QRegularExpression settings(QStringLiteral("^(?:\\(\\*[A-Z_]+(?:=\\d+)?\\))*"));
    const QString before = QStringLiteral("(?<!%1)(?:").arg(kWordCharacter);
    const QString after = QStringLiteral(")(?!%1)").arg(kWordCharacter);
    const QString text = pattern.pattern();
    QRegularExpression wrapped;
    for (const qsizetype start : {qsizetype(0), settings.match(text).capturedEnd()}) {
        for (const QString &end : {QStringLiteral("\\E"), QStringLiteral("\\E\n")}) {
            wrapped = QRegularExpression(text.left(start) + before + text.mid(start) + end + after,
                                         pattern.patternOptions());
            if (wrapped.isValid())
                return wrapped;
        }
    }
    return wrapped;
}

// Unicode properties, so that \w and \b know the same words as Whole words.
// A pattern that is not valid keeps its own reason.
QRegularExpression patternFor(const SearchQuery &query)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!query.matchCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression pattern(query.regularExpression ? query.text : QRegularExpression::escape(query.text),
                                     options);
    return query.wholeWords && pattern.isValid() ? wholeWordsOf(pattern) : pattern;
}

QTextCursor selectionOf(QTextDocument *document, int start, int end)
{
    QTextCursor selection(document);
    selection.setPosition(start);
    selection.setPosition(end, QTextCursor::KeepAnchor);
    return selection;
}

// What takes a match's place. In a regular expression's replacement \1 or $1
// stands for what the match's first group took (\0 and $0 for the whole
// match), \\ and $$ for a \ and a $; anything else is written as it stands.
class ReplacementText
{
public:
    ReplacementText(const QString &text, bool withGroups)
    {
        if (!withGroups) {
            m_rest = text;
            return;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar character = text[i];
            const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
            const bool escapes = character == u'\\' || character == u'$';
            if (escapes && next == character) {
                m_rest += character;
                ++i;
            } else if (escapes && next >= u'0' && next <= u'9') {
                m_pieces.append({std::exchange(m_rest, {}), next.unicode() - u'0'});
                ++i;
            } else {
                m_rest += character;
            }
        }
    }

    // A group that took no part in the match, or that the pattern lacks, gives nothing.
    QString textFor(const QRegularExpressionMatch &match) const
    {
        if (m_pieces.isEmpty())
            return m_rest;
        QString text;
        for (const Piece &piece : m_pieces) {
            text += piece.text;
            text += match.captured(piece.group);
        }
        return text + m_rest;
    }

private:
    struct Piece
    {
        QString text;
        int group;
    };

    // Text, each followed by a group's; then the text after the last group.
    QList<Piece> m_pieces;
    QString m_rest;
};

} // namespace

TextSearch::TextSearch(const SearchQuery &query)
    : m_query(query)
    , m_pattern(patternFor(query))
{
}

QString TextSearch::problem() const
{
    if (m_query.text.isEmpty())
        return QCoreApplication::translate("TextSearch", "Type the text to find.");
    if (!m_pattern.isValid())
        return QCoreApplication::translate("TextSearch", "The regular expression is not valid: %1.")
            .arg(m_pattern.errorString());
    return {};
}

// The match the scan of the line meets searching from `from`. The whole line
// is handed over, so that ^, lookbehinds, \b and Whole words see what
// stands before.
QRegularExpressionMatch TextSearch::matchFrom(const QString &line, qsizetype from) const
{
    if (from > line.size())
        return {};
    return m_pattern.match(line, from, QRegularExpression::NormalMatch, kMatchOptions);
}

// Past an empty match lies at least one character, or it would be met again.
QRegularExpressionMatch TextSearch::matchAfter(const QString &line, const QRegularExpressionMatch &match) const
{
    const bool empty = match.capturedLength() == 0;
    return matchFrom(line, empty ? nextCharacter(line, match.capturedStart()) : match.capturedEnd());
}

// The first match that starts at `position` or after it. An empty match at
// `position` is passed over when the caret stands on it: it is the current one.
QTextCursor TextSearch::firstFrom(QTextDocument *document, int position, bool pastEmptyMatchThere) const
{
    for (QTextBlock block = document->findBlock(position); block.isValid(); block = block.next()) {
        const QString line = searchableText(block);
        for (auto match = matchFrom(line, 0); match.hasMatch(); match = matchAfter(line, match)) {
            const int start = block.position() + int(match.capturedStart());
            const bool current = pastEmptyMatchThere && start == position && match.capturedLength() == 0;
            if (start >= position && !current)
                return selectionOf(document, start, start + int(match.capturedLength()));
        }
    }
    return {};
}

QTextCursor TextSearch::lastBefore(QTextDocument *document, int position) const
{
    QTextBlock block = document->findBlock(qMin(position, document->characterCount() - 1));
    for (; block.isValid(); block = block.previous()) {
        const QString line = searchableText(block);
        QRegularExpressionMatch last;
        for (auto match = matchFrom(line, 0); match.hasMatch() && block.position() + match.capturedStart() < position;
             match = matchAfter(line, match))
            last = match;
        if (last.hasMatch())
            return selectionOf(document, block.position() + int(last.capturedStart()),
                               block.position() + int(last.capturedEnd()));
    }
    return {};
}

// The next match of the line as it was, or else the first one after that line.
QTextCursor TextSearch::nextPending(QTextDocument *document, PendingMatches &pending) const
{
    pending.m_match = matchAfter(pending.m_line, pending.m_match);
    pending.m_replaced = false;
    if (!pending.m_match.hasMatch())
        return firstFrom(document, pending.positionOf(pending.m_line.size()) + 1, false);
    return selectionOf(document, pending.positionOf(pending.m_match.capturedStart()),
                       pending.positionOf(pending.m_match.capturedEnd()));
}

// Whether the editor still shows what the last Replace left: no edit since,
// the caret after the replacement or the match selected after it.
bool TextSearch::continues(const PendingMatches &pending, const QPlainTextEdit *editor) const
{
    const QTextDocument *document = editor->document();
    if (pending.m_query != m_query || pending.m_document != document || !pending.m_match.hasMatch()
        || pending.m_revision != document->revision())
        return false;
    const int end = pending.positionOf(pending.m_match.capturedEnd());
    const int start = pending.m_replaced ? end : pending.positionOf(pending.m_match.capturedStart());
    const QTextCursor selection = editor->textCursor();
    return selection.selectionStart() == start && selection.selectionEnd() == end;
}

// The editor's selection as a match of its line as it stands; without a
// match when the selection is none.
PendingMatches TextSearch::selectedMatch(const QPlainTextEdit *editor) const
{
    const QTextCursor selection = editor->textCursor();
    const QTextBlock block = editor->document()->findBlock(selection.selectionStart());
    const QString line = searchableText(block);
    const qsizetype start = selection.selectionStart() - block.position();
    auto match = matchFrom(line, 0);
    while (match.hasMatch() && match.capturedStart() < start)
        match = matchAfter(line, match);
    PendingMatches selected;
    if (!match.hasMatch() || match.capturedStart() != start
        || match.capturedEnd() != selection.selectionEnd() - block.position())
        return selected;
    selected.m_query = m_query;
    selected.m_document = editor->document();
    selected.m_line = line;
    selected.m_lineStart = block.position();
    selected.m_match = match;
    return selected;
}

qsizetype TextSearch::find(const QList<QPlainTextEdit *> &editors, qsizetype current, SearchDirection direction,
                           PendingMatches &pending) const
{
    if (!problem().isEmpty())
        return -1;
    const bool forward = direction == SearchDirection::Forward;
    QPlainTextEdit *editor = editors[current];
    const QTextCursor selection = editor->textCursor();
    QTextCursor match;
    if (!forward)
        match = lastBefore(editor->document(), selection.selectionStart());
    else if (continues(pending, editor))
        match = nextPending(editor->document(), pending);
    else
        match = firstFrom(editor->document(), selection.selectionEnd(), !selection.hasSelection());
    qsizetype index = current;
    // The other editors in turn, then the first one again from its far end.
    for (qsizetype step = 1; match.isNull() && step <= editors.size(); ++step) {
        index = (current + (forward ? step : editors.size() - step)) % editors.size();
        QTextDocument *document = editors[index]->document();
        match = forward ? firstFrom(document, 0, false) : lastBefore(document, document->characterCount());
    }
    if (match.isNull())
        return -1;
    editors[index]->setTextCursor(match);
    return index;
}

// A selection the last Replace left is taken as the match of the line as it
// was, even where the changed text no longer matches there.
bool TextSearch::replaceSelection(QPlainTextEdit *editor, const QString &replacement, PendingMatches &pending) const
{
    if (!problem().isEmpty())
        return false;
    if (!continues(pending, editor))
        pending = selectedMatch(editor);
    if (!pending.m_match.hasMatch() || pending.m_replaced)
        return false;
    const QString text = ReplacementText(replacement, m_query.regularExpression).textFor(pending.m_match);
    QTextCursor selection = editor->textCursor();
    selection.insertText(text);
    editor->setTextCursor(selection);
    pending.m_shift += int(text.size() - pending.m_match.capturedLength());
    pending.m_replaced = true;
    pending.m_revision = editor->document()->revision();
    return true;
}

int TextSearch::replaceAll(QTextDocument *document, const QString &replacement) const
{
    if (!problem().isEmpty())
        return 0;
    struct Edit
    {
        int start;
        int end;
        QString text;
    };
    const ReplacementText replacementText(replacement, m_query.regularExpression);
    QList<Edit> edits;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString line = searchableText(block);
        for (auto match = matchFrom(line, 0); match.hasMatch(); match = matchAfter(line, match))
            edits.append({block.position() + int(match.capturedStart()), block.position() + int(match.capturedEnd()),
                          replacementText.textFor(match)});
    }
    if (edits.isEmpty())
        return 0;
    // From the last match to the first, none of them moved by the edits made
    // before it. One edit block: one undo step, and one layout at its end.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (auto edit = edits.crbegin(); edit != edits.crend(); ++edit) {
        cursor.setPosition(edit->start);
        cursor.setPosition(edit->end, QTextCursor::KeepAnchor);
        cursor.insertText(edit->text);
    }
    cursor.endEditBlock();
    return int(edits.size());
}

} // namespace quellmark

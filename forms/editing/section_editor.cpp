#include "section_editor.h"

#include <algorithm>
#include <utility>

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QToolTip>

#include "command_chords.h"
#include "line_marks.h"
#include "utf16_text.h"

namespace {

constexpr int kGutterPadding = 4;

// Red for errors, amber for warnings, with numbers that stay legible on them.
QColor markColor(quellmark::MessageSeverity severity)
{
    return severity == quellmark::MessageSeverity::Error ? QColor(0xc6, 0x28, 0x28) : QColor(0xf5, 0xb3, 0x00);
}

QColor markNumberColor(quellmark::MessageSeverity severity)
{
    return severity == quellmark::MessageSeverity::Error ? Qt::white : Qt::black;
}

// Whether a character of the document's text and one of text to put in its
// place are the same: the document keeps its lines apart with paragraph
// separators, the text may with line feeds.
bool sameCharacter(QChar held, QChar put)
{
    return held == put || (held == QChar::ParagraphSeparator && put == u'\n');
}

} // namespace

class SectionEditor::Gutter : public QWidget
{
public:
    explicit Gutter(SectionEditor *editor)
        : QWidget(editor)
        , m_editor(editor)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintGutter(event); }
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        m_editor->showGutterToolTip(static_cast<QHelpEvent *>(event));
        return true;
    }

private:
    SectionEditor *m_editor;
};

SectionEditor::SectionEditor(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_gutter(new Gutter(this))
    , m_marks(new LineMarks(document()))
{
    connect(m_marks, &LineMarks::changed, m_gutter, qOverload<>(&QWidget::update));
    connect(this, &QPlainTextEdit::blockCountChanged, this, &SectionEditor::followBlockCount);
    connect(this, &QPlainTextEdit::updateRequest, this, &SectionEditor::updateGutter);
    followBlockCount(blockCount());
}

int SectionEditor::gutterWidth() const
{
    return 2 * kGutterPadding + fontMetrics().horizontalAdvance(QLatin1Char('9')) * m_digits;
}

QRect SectionEditor::textArea() const
{
    const QRect inside = contentsRect();
    return QRect(inside.topLeft(), QPoint(viewport()->geometry().right(), inside.bottom()));
}

int SectionEditor::currentLine() const
{
    return textCursor().blockNumber() + 1;
}

void SectionEditor::goToLine(int line, int column)
{
    const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 1, blockCount()) - 1);
    QTextCursor cursor(block);
    if (column > 1)
        cursor.setPosition(block.position() + std::min(column - 1, block.length() - 1));
    setTextCursor(cursor);
    centerCursor();
}

void SectionEditor::replaceAllText(const QString &text)
{
    const QTextCursor caret = textCursor();
    const int line = caret.blockNumber();
    const int column = caret.positionInBlock();
    const int scrolledDown = verticalScrollBar()->value();
    const int scrolledRight = horizontalScrollBar()->value();

    const QString held = document()->toRawText();
    const qsizetype shorter = std::min(held.size(), text.size());
    qsizetype same = 0;
    while (same < shorter && sameCharacter(held[same], text[same]))
        ++same;
    if (same == held.size() && same == text.size())
        return;
    qsizetype sameAtEnd = 0;
    while (sameAtEnd < shorter - same
           && sameCharacter(held[held.size() - 1 - sameAtEnd], text[text.size() - 1 - sameAtEnd]))
        ++sameAtEnd;
    QTextCursor changed(document());
    changed.beginEditBlock();
    changed.setPosition(int(same));
    changed.setPosition(int(held.size() - sameAtEnd), QTextCursor::KeepAnchor);
    changed.insertText(text.mid(same, text.size() - sameAtEnd - same));
    changed.endEditBlock();

    const QTextBlock block = document()->findBlockByNumber(std::min(line, blockCount() - 1));
    QTextCursor kept(block);
    kept.setPosition(block.position() + std::min(column, block.length() - 1));
    setTextCursor(kept);
    verticalScrollBar()->setValue(scrolledDown);
    horizontalScrollBar()->setValue(scrolledRight);
}

void SectionEditor::loadFileText(const quellmark::EditorText &text)
{
    if (text.lineCount() == 0) {
        const QSignalBlocker quiet(this);
        clear();
        return;
    }
    setPlainText(quellmark::stringOf(text.text()));
}

void SectionEditor::takeFileText(const quellmark::EditorText &text)
{
    if (holdsFileText(text))
        return;
    const std::u16string_view chars = text.text();
    replaceAllText(QString::fromRawData(reinterpret_cast<const QChar *>(chars.data()), qsizetype(chars.size())));
    m_marks->returnToMessageLines();
}

bool SectionEditor::holdsFileText(const quellmark::EditorText &text) const
{
    // Read from the document: toPlainText() would turn no-break spaces into blanks.
    const QString held = document()->toRawText();
    try {
        return quellmark::encodeSection(quellmark::viewOf(held))
            == quellmark::encodeSection(text.text());
    } catch (const quellmark::UnmappableCharacter &) {
        return false;
    }
}

void SectionEditor::reserveTop(const QWidget *cover, int height)
{
    if (height > 0)
        m_covers.insert(cover, height);
    else
        m_covers.remove(cover);
    const int top = m_covers.isEmpty() ? 0 : *std::max_element(m_covers.cbegin(), m_covers.cend());
    if (top == m_top)
        return;
    m_top = top;
    updateMargins();
}

QRect SectionEditor::selectionArea() const
{
    const QTextCursor selection = textCursor();
    QTextCursor start = selection;
    start.setPosition(selection.selectionStart());
    QTextCursor end = selection;
    end.setPosition(selection.selectionEnd());
    const QRect area = cursorRect(start).united(cursorRect(end));
    return QRect(viewport()->mapToGlobal(area.topLeft()), area.size());
}

// Typing changes the block count often and the digit count seldom: the
// width is worked out again only when the digits change.
void SectionEditor::followBlockCount(int blockCount)
{
    const int digits = int(QString::number(blockCount).size());
    if (digits == m_digits)
        return;
    m_digits = digits;
    updateMargins();
}

void SectionEditor::updateMargins()
{
    setViewportMargins(gutterWidth(), m_top, 0, 0);
    placeGutter();
}

void SectionEditor::placeGutter()
{
    const QRect area = contentsRect();
    m_gutter->setGeometry(area.left(), area.top() + m_top, gutterWidth(), std::max(area.height() - m_top, 0));
}

// The editor asks to repaint its lines at every keystroke; typing within a
// line leaves every number where it was, and the gutter as it is. Lines
// that come or go move the numbers below them, wherever the editor repaints.
void SectionEditor::updateGutter(const QRect &, int dy)
{
    const GutterView view = gutterView();
    const bool moved = view != std::exchange(m_gutterView, view);
    if (dy)
        m_gutter->scroll(0, dy);
    else if (moved)
        m_gutter->update();
}

SectionEditor::GutterView SectionEditor::gutterView() const
{
    return {firstVisibleBlock().blockNumber(), qRound(contentOffset().y()),
            document()->documentLayout()->documentSize().height(), blockCount(), fontMetrics().height()};
}

void SectionEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    placeGutter();
}

void SectionEditor::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMargins();
}

// A chord keeps its commands (Ctrl+Left, Alt+Backspace) but types nothing.
void SectionEditor::keyPressEvent(QKeyEvent *event)
{
    if (!quellmark::isCommandChord(*event) || event->text().isEmpty()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent command = quellmark::withoutText(*event);
    QPlainTextEdit::keyPressEvent(&command);
    event->setAccepted(command.isAccepted());
}

// Only the blocks on screen are numbered: the first visible one and those
// below it, down to the bottom of the region to paint. A marked line's
// number stands on its gravest mark's colour.
void SectionEditor::paintGutter(QPaintEvent *event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const QColor numberColor = palette().color(QPalette::PlaceholderText);
    const int numberWidth = m_gutter->width() - kGutterPadding;
    const int lineHeight = fontMetrics().height();
    QTextBlock block = firstVisibleBlock();
    const QTextBlock lastBlock = cursorForPosition(QPoint(0, event->rect().bottom())).block();
    // A mark moves along its line as text is typed before it.
    const QHash<int, quellmark::MessageSeverity> marked
        = m_marks->severitiesBetween(block.position(), lastBlock.position() + lastBlock.length() - 1);
    int number = block.blockNumber() + 1;
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        if (block.isVisible() && bottom >= event->rect().top()) {
            const auto mark = marked.constFind(block.blockNumber());
            if (mark == marked.cend()) {
                painter.setPen(numberColor);
            } else {
                painter.fillRect(1, top, m_gutter->width() - 2, lineHeight, markColor(*mark));
                painter.setPen(markNumberColor(*mark));
            }
            painter.drawText(0, top, numberWidth, lineHeight, Qt::AlignRight, QString::number(number));
        }
        block = block.next();
        ++number;
        top = bottom;
    }
}

// Over a marked line's number, its messages.
void SectionEditor::showGutterToolTip(QHelpEvent *event)
{
    const QTextBlock block = cursorForPosition(QPoint(0, event->pos().y())).block();
    const QRectF area = blockBoundingGeometry(block).translated(contentOffset());
    const bool onBlock = event->pos().y() >= area.top() && event->pos().y() < area.bottom();
    const QString messages = onBlock ? m_marks->messagesOn(block) : QString();
    if (messages.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return;
    }
    QToolTip::showText(event->globalPos(), messages, m_gutter);
}

#include "compare_accessibility.h"

#include <algorithm>
#include <utility>

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include "compare_window.h"

namespace quellmark {

namespace {

constexpr int kNearby = 1000;

// A pane as a read-only text, one row a line, filler rows as empty lines
// so that both panes' lines stay level for a reader too. Only what is asked
// for is built: a pane may hold ten megabytes.
class ComparePaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComparePaneAccessible(ComparePane *pane)
        : QAccessibleWidget(pane, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description)
            return rowDescription(std::max(pane()->activeRow(), 0));
        return QAccessibleWidget::text(kind);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const auto [first, last] = pane()->selectedRows();
        if (selectionIndex != 0 || first < 0) {
            *startOffset = *endOffset = 0;
            return;
        }
        *startOffset = pane()->rowStart(first);
        *endOffset = lineEnd(last) - (last + 1 < pane()->rowCount() ? 1 : 0);
    }

    int selectionCount() const override { return pane()->selectedRows().first < 0 ? 0 : 1; }

    // Whole rows are selected: a selection takes in the rows it touches.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            pane()->clearSelection();
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0 || pane()->rowCount() == 0)
            return;
        pane()->selectRows(pane()->rowAtOffset(startOffset), pane()->rowAtOffset(std::max(endOffset - 1, startOffset)));
    }

    int cursorPosition() const override { return pane()->rowStart(std::max(pane()->activeRow(), 0)); }

    void setCursorPosition(int position) override
    {
        if (pane()->rowCount() == 0)
            return;
        const int row = pane()->rowAtOffset(position);
        pane()->selectRows(row, row);
        scrollToRow(row);
    }

    QString text(int startOffset, int endOffset) const override
    {
        startOffset = std::clamp(startOffset, 0, characterCount());
        endOffset = std::clamp(endOffset, startOffset, characterCount());
        QString text;
        text.reserve(endOffset - startOffset);
        for (int row = pane()->rowAtOffset(startOffset); text.size() < endOffset - startOffset; ++row) {
            const int from = std::max(startOffset - pane()->rowStart(row), 0);
            text += pane()->rowText(row, from, endOffset - startOffset - int(text.size()));
            if (text.size() < endOffset - startOffset)
                text += QLatin1Char('\n');
        }
        return text;
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        const auto [start, end] = unitAround(offset, boundary);
        return start > 0 ? textOf(unitAround(start - 1, boundary), startOffset, endOffset)
                         : textOf({0, 0}, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        const auto [start, end] = unitAround(offset, boundary);
        return end < characterCount() ? textOf(unitAround(end, boundary), startOffset, endOffset)
                                      : textOf({characterCount(), characterCount()}, startOffset, endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return textOf(unitAround(offset, boundary), startOffset, endOffset);
    }

    int characterCount() const override { return pane()->textLength(); }

    QRect characterRect(int offset) const override
    {
        const int row = pane()->rowAtOffset(offset);
        const QRect rect = pane()->characterRect(row, offset - pane()->rowStart(row));
        return rect.isNull() ? QRect() : QRect(pane()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint at = pane()->viewport()->mapFromGlobal(point);
        if (!pane()->viewport()->rect().contains(at) || pane()->rowCount() == 0)
            return -1;
        const int row = std::min(pane()->firstShownRow() + at.y() / std::max(pane()->fontMetrics().lineSpacing(), 1),
                                 pane()->rowCount() - 1);
        return pane()->rowStart(row) + pane()->columnAt(row, at.x());
    }

    void scrollToSubstring(int startIndex, int /*endIndex*/) override { scrollToRow(pane()->rowAtOffset(startIndex)); }

    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    ComparePane *pane() const { return static_cast<ComparePane *>(widget()); }

    // A row's line with its line end, but for the last one.
    int lineEnd(int row) const
    {
        return row + 1 < pane()->rowCount() ? pane()->rowStart(row + 1) : characterCount();
    }

    void scrollToRow(int row)
    {
        const int shown = pane()->verticalScrollBar()->pageStep();
        if (row < pane()->firstShownRow() || row >= pane()->firstShownRow() + shown)
            pane()->showRowAtTop(row);
    }

    QString rowDescription(int row) const
    {
        if (row >= pane()->rowCount())
            return {};
        const int line = pane()->lineNumberAt(row);
        if (line == 0)
            return CompareWindow::tr("No line on this side");
        switch (pane()->signAt(row).unicode()) {
        case '-':
            return CompareWindow::tr("Line %1, removed").arg(line);
        case '+':
            return CompareWindow::tr("Line %1, added").arg(line);
        case '~':
            return CompareWindow::tr("Line %1, changed").arg(line);
        default:
            return CompareWindow::tr("Line %1, unchanged").arg(line);
        }
    }

    QString textOf(std::pair<int, int> unit, int *startOffset, int *endOffset) const
    {
        *startOffset = unit.first;
        *endOffset = unit.second;
        return text(unit.first, unit.second);
    }

    // The character, word, sentence or line at `offset`; a word or a
    // sentence never reaches beyond its row.
    std::pair<int, int> unitAround(int offset, QAccessible::TextBoundaryType boundary) const
    {
        const int length = characterCount();
        if (boundary == QAccessible::NoBoundary)
            return {0, length};
        if (offset >= length && boundary == QAccessible::CharBoundary)
            return {length, length};
        offset = std::clamp(offset, 0, std::max(length - 1, 0));
        const int row = pane()->rowAtOffset(offset);
        const int rowStart = pane()->rowStart(row);
        if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary)
            return {rowStart, lineEnd(row)};
        // Words and sentences are looked for near the offset only: a row may
        // be a million characters long.
        const int column = offset - rowStart;
        const int nearFrom = std::max(column - kNearby, 0);
        const QString near = pane()->rowText(row, nearFrom, column - nearFrom + kNearby);
        const int at = column - nearFrom;
        if (at >= near.size())
            return {offset, offset + 1};
        if (boundary == QAccessible::CharBoundary) {
            const bool pair = near[at].isHighSurrogate() && at + 1 < near.size();
            return {offset, offset + (pair ? 2 : 1)};
        }
        QTextBoundaryFinder finder(boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                          : QTextBoundaryFinder::Sentence,
                                   near);
        finder.setPosition(at);
        const int start = finder.isAtBoundary() ? at : std::max(int(finder.toPreviousBoundary()), 0);
        finder.setPosition(at);
        const qsizetype end = finder.toNextBoundary();
        const int rowNear = rowStart + nearFrom;
        return {rowNear + start, rowNear + int(end < 0 ? near.size() : end)};
    }
};

QAccessibleInterface *compareInterface(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(ComparePane::staticMetaObject.className()))
        return new ComparePaneAccessible(static_cast<ComparePane *>(object));
    if (className == QLatin1StringView(CompareWindow::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installCompareAccessibility()
{
    static const bool installed = (QAccessible::installFactory(compareInterface), true);
    Q_UNUSED(installed);
}

} // namespace quellmark

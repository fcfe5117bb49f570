#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextOption>
#include <QWidget>

#include "row_ruler.h"
#include "text_diff.h"

class QLabel;
class QPushButton;
class QTimer;

namespace quellmark {

// Two texts to compare, as the editor shows them, with what each one is.
struct ComparedTexts
{
    QString title;
    QString oldHeading;
    QString newHeading;
    QString oldText;
    QString newText;
};

// One side of a comparison: its text row by row, with empty filler rows
// where the other side has lines this one lacks, so that both sides keep
// their lines level. The margin numbers this side's own lines and signs
// each changed row; the rows are tinted, and the characters that differ
// inside a changed line more strongly. A paint lays out just the characters
// that fall inside the viewport, so a text of 200 000 lines, or a line of a
// million characters, shows as fast as one of ten. It cannot be edited and never wraps; whole
// rows are selected with the mouse (Shift extends) or Select All, and copied
// as this side's lines.
class ComparePane : public QAbstractScrollArea
{
    Q_OBJECT

public:
    struct Row
    {
        int line = 0; // 1-based in this side's text; 0 for a filler row
        DiffKind kind = DiffKind::Equal;
        const std::vector<CharSpan> *chars = nullptr;
        std::u16string_view text;
    };

    explicit ComparePane(QWidget *parent);

    // The texts that the rows view stay while the pane shows them.
    void setRows(std::vector<Row> rows);
    void setTabStopDistance(qreal distance);
    int rowCount() const { return int(m_rows.size()); }
    QString rowText(int row) const;
    // `length` of a row's characters from `from`, as far as the row has them.
    QString rowText(int row, int from, int length) const;
    // 0 for a filler row.
    int lineNumberAt(int row) const;
    // '-', '+' or '~' for removed, added and changed rows; a blank otherwise.
    QChar signAt(int row) const;
    // The row at the top of the pane.
    int firstShownRow() const;
    void showRowAtTop(int row);
    void selectRows(int from, int to);
    void selectAll();
    // The selected rows' text, one line each; filler rows give none.
    QString selectedText() const;
    void copy() const;

    // The rows as one text, a line each, for those who read it by offsets:
    // each row's offset is known without building the text.
    int textLength() const;
    int rowStart(int row) const;
    int rowAtOffset(int offset) const;
    // The row last clicked or selected to, which a screen reader reads from; -1 before any.
    int activeRow() const { return m_active; }
    // The selected rows, first and last; -1 for both when none is.
    std::pair<int, int> selectedRows() const;
    void clearSelection();
    // Where a row's character stands in the viewport, and the character under x.
    QRect characterRect(int row, int column);
    int columnAt(int row, int x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void announceSelection();
    int textLeft() const;
    int rowAt(int y) const;
    bool isSelected(int row) const;
    int rowHeight() const;
    int marginWidth() const;
    void updateScrollBars();
    void paintRow(QPainter &painter, int row, int top, int textLeft);
    void paintMargin(QPainter &painter, int row, int top);
    QList<QTextOption::Tab> tabStopsFrom(qreal x, qreal right) const;
    RowRuler &ruler();

    std::vector<Row> m_rows;
    int m_digits = 1;
    qreal m_tabStop = 80;
    // Made again for each font, tab stop and set of rows.
    std::optional<RowRuler> m_ruler;
    // The widest row laid out so far, or the estimate from the longest row.
    int m_widest = 0;
    std::size_t m_longestRow = 0;
    // Where each row starts in the rows as one text.
    std::vector<int> m_rowStarts;
    // The selection runs from the anchor row to the active one; none while negative.
    int m_anchor = -1;
    int m_active = -1;
};

// How a Compare window opens: whether its new side is the editor's text,
// and so follows its edits, and how many title bars below the window placed
// beside the main window it stands.
struct CompareOpening
{
    bool followsEditor = true;
    int stepsDown = 0;
};

// A window of its own beside the main window: the older text on the left,
// the editor's on the right, with a count of the differences and keys to go
// from one change to the next. The texts are compared on a thread of their
// own; the window says so meanwhile.
class CompareWindow : public QWidget
{
    Q_OBJECT

public:
    // The texts and what the comparison found, shared with the thread that finds it.
    struct Result;

    // Opens a window beside `editor`'s, its panes in the editor's font.
    static CompareWindow *open(QPlainTextEdit *editor, ComparedTexts texts, CompareOpening opening = {});

    CompareWindow(QWidget *mainWindow, ComparedTexts texts);
    ~CompareWindow() override;

    ComparePane *oldPane() const { return m_oldPane; }
    ComparePane *newPane() const { return m_newPane; }
    bool isComparing() const { return !m_result; }
    // The first row of each change, in order.
    const std::vector<int> &changeRows() const { return m_changeRows; }
    // The change last brought into view; -1 before any.
    int currentChange() const { return m_current; }

public slots:
    void showNextChange();
    void showPreviousChange();

signals:
    void compared();

private:
    // The new side takes the editor's text a moment after each pause in its edits.
    void follow(QPlainTextEdit *editor);
    void compareEditorText();
    void startComparing();
    void takeResult(std::shared_ptr<Result> result);
    int lastChangeAbove(int row) const;
    void showChange(int change);
    void updateButtons();

    ComparedTexts m_texts;
    QLabel *m_summary;
    QLabel *m_oldHeading;
    QLabel *m_newHeading;
    ComparePane *m_oldPane;
    ComparePane *m_newPane;
    QPushButton *m_previous;
    QPushButton *m_next;
    std::shared_ptr<Result> m_result;
    std::vector<int> m_changeRows;
    int m_current = -1;
    bool m_scrolling = false;
    QPointer<QPlainTextEdit> m_editor;
    QTimer *m_editorPause;
    bool m_comparing = false;
    bool m_compareAgain = false;
};

// "3 changes: 2 lines removed, 7 lines added", or "No differences."
QString differenceSummary(const TextDiff &diff);

} // namespace quellmark

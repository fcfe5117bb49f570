#pragma once

#include <QHash>
#include <QPlainTextEdit>

#include "charmap.h"

class LineMarks;
class QHelpEvent;

// A section's editor: a plain text editor with the line numbers in a gutter
// at its left, inside its own area, so that its size and place stay the
// window's to set. The gutter marks the lines that compiler messages name.
class SectionEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit SectionEditor(QWidget *parent = nullptr);

    int gutterWidth() const;
    // Where the line numbers and the text are: inside the frame, left of the
    // vertical scroll bar, from the top.
    QRect textArea() const;
    LineMarks &marks() const { return *m_marks; }

    // 1-based, as the gutter numbers them.
    int currentLine() const;
    // Puts the caret at the start of the line, the last one at most, or at
    // its 1-based column, its end at most; and scrolls it into view.
    void goToLine(int line, int column = 0);
    // Puts `text` in place of the whole text as one step that Undo takes
    // back, keeping the caret's line and column and the scroll position as
    // far as the new text reaches. Only the stretch between what the two texts
    // share at their start and at their end is replaced: a few edits in a
    // long text cost a step of their size.
    void replaceAllText(const QString &text);
    // Puts a loaded section's text in place of the editor's in one step,
    // which is no edit that Undo takes back. It tells of a change only when
    // a line was put in: emptying the editor tells of none.
    void loadFileText(const quellmark::EditorText &text);
    // Puts a section file's text in place of the editor's, as replaceAllText
    // does, unless the editor holds that text already; the compiler's marks
    // go back to the lines their messages name.
    void takeFileText(const quellmark::EditorText &text);
    // Whether the editor's text is what the file's would be, compared as a
    // section file would hold them: the editor keeps its lines apart with
    // paragraph separators, a decoded file with line feeds.
    bool holdsFileText(const quellmark::EditorText &text) const;
    // Keeps the top `height` pixels, which `cover` lies over, clear of text
    // without moving or resizing the editor; 0 gives them back. The text
    // begins below the tallest cover.
    void reserveTop(const QWidget *cover, int height);
    // Where the selection (within one line) is on screen, in global coordinates.
    QRect selectionArea() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Gutter;

    // Where the numbered lines stand: while it stays, so do the numbers.
    struct GutterView
    {
        int firstBlock = -1;
        int top = 0;
        qreal linesHeight = 0;
        int blockCount = 0;
        int lineHeight = 0;

        bool operator==(const GutterView &) const = default;
    };

    void followBlockCount(int blockCount);
    void updateMargins();
    void placeGutter();
    void updateGutter(const QRect &rect, int dy);
    GutterView gutterView() const;
    void paintGutter(QPaintEvent *event);
    void showGutterToolTip(QHelpEvent *event);

    Gutter *m_gutter;
    LineMarks *m_marks;
    int m_digits = 0;
    GutterView m_gutterView;
    QHash<const QWidget *, int> m_covers;
    int m_top = 0;
};

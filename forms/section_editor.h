#pragma once

#include <QPlainTextEdit>

// A section's editor: a plain text editor with the line numbers in a gutter
// at its left, inside its own area, so that its size and place stay the
// window's to set.
class SectionEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit SectionEditor(QWidget *parent = nullptr);

    int gutterWidth() const;

    // 1-based, as the gutter numbers them.
    int currentLine() const;
    // Puts the caret at the start of the line, the last one at most, or at
    // its 1-based column, its end at most; and scrolls it into view.
    void goToLine(int line, int column = 0);
    // Puts `text` in place of the whole text as one step that Undo takes
    // back, keeping the caret's line and column and the scroll position as
    // far as the new text reaches.
    void replaceAllText(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Gutter;

    void followBlockCount(int blockCount);
    void updateGutterWidth();
    void placeGutter();
    void updateGutter(const QRect &rect, int dy);
    void paintGutter(QPaintEvent *event);

    Gutter *m_gutter;
    int m_digits = 0;
};

#pragma once

#include <QList>
#include <QObject>

class QMainWindow;
class QPlainTextEdit;

namespace quellmark {

// Larger and smaller text in the section editors, line numbers included:
// all five together, in steps between 6 and 72 pixels, by Ctrl+Plus,
// Ctrl+Minus (the keypad's too), Ctrl+0 and Ctrl with the wheel. The size
// is kept for the next start; the window, its tabs and menus keep theirs.
class EditorZoom : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDesignedPixelSize = 13;
    static constexpr int kSmallestPixelSize = 6;
    static constexpr int kLargestPixelSize = 72;

    // Zooms the window's section editors.
    explicit EditorZoom(QMainWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addKeys();
    void zoom(int steps);
    void choosePixelSize(int pixelSize);
    void showPixelSize(int pixelSize);

    QMainWindow *m_window;
    QList<QPlainTextEdit *> m_editors;
    int m_pixelSize = kDesignedPixelSize;
    // What the wheel turned short of a whole step.
    int m_wheelRest = 0;
};

} // namespace quellmark

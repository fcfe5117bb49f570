#pragma once

#include <QString>
#include <QWidget>

namespace quellmark {

// The caret's line and column, "Ln 12, Col 5", painted as one line of
// words. Typing changes it on every key, so a change repaints only its own
// rectangle and asks for no layout: the strip places it again only when its
// width changes. Screen readers read it as a static text named by its words.
class CaretPlace : public QWidget
{
    Q_OBJECT

public:
    explicit CaretPlace(QWidget *parent);

    const QString &text() const { return m_text; }
    // The caret's line and column, counted from 1. Typing calls this twice
    // a key, once for the text and once for the caret: the second finds the
    // numbers unchanged and does nothing.
    void showPlace(int line, int column);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void measure();

    const QString m_format;
    int m_line = 0;
    int m_column = 0;
    QString m_text;
    QSize m_size;
};

} // namespace quellmark

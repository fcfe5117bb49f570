#pragma once

#include <QDialog>

class QSpinBox;

// Asks for a line of the current section, offering the one the caret is on.
class GoToLineDialog : public QDialog
{
    Q_OBJECT

public:
    GoToLineDialog(int currentLine, int lineCount, QWidget *parent = nullptr);

    int line() const;

private:
    QSpinBox *m_line;
};

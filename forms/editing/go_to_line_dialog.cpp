/*
 * Builds a dialog around one spin box, whose range confines the answer to the lines there are.
 * line() reads the box after a cancel too, so the caller has to look at the dialog's outcome
 * first.
 */
#include "go_to_line_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

GoToLineDialog::GoToLineDialog(int currentLine, int lineCount, QWidget *parent)
    : QDialog(parent)
    , m_line(new QSpinBox(this))
{
    setWindowTitle(tr("Go to Line"));
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setRange(1, lineCount);
    m_line->setValue(currentLine);
    m_line->selectAll();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Line (1 to %1):").arg(lineCount), m_line);
    layout->addRow(buttons);
}

int GoToLineDialog::line() const
{
    return m_line->value();
}

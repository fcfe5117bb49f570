#pragma once

#include <QDialog>

// Help > Licenses: the program's own license and those of the Qt toolkit it
// is built with, which the Windows program carries linked in, and of dtl,
// whose headers both programs are compiled with.
class LicensesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LicensesDialog(QWidget *parent = nullptr);
};

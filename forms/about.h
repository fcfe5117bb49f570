#pragma once

#include <QDialog>

// The About box: names the program and credits the mission compiler. One
// instance serves every showing; it opens centred on the screen the first
// time and where the user left it afterwards.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void centreOnScreen();

    bool m_placed = false;
};

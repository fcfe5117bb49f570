#include "about.h"

#include "ui_about.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                      | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                      | Qt::MSWindowsFixedSizeDialogHint)
{
    Ui::TAboutBox ui;
    ui.setupUi(this);

    // Form files keep font sizes in points only; the box is laid out for
    // 14-pixel characters.
    QFont boxFont = font();
    boxFont.setPixelSize(14);
    setFont(boxFont);

    // The small lines fit their text, whichever font stands in for the
    // designed one.
    for (QLabel *line : { ui.Label2, ui.Label3, ui.Label4, ui.Label5, ui.Label6 })
        line->adjustSize();
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    // There is no cancel button, so Esc must not close the box the way
    // QDialog would.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // QDialog centres itself over its parent on every showing unless it has
    // been moved in code. Moving it once here, before QDialog looks, makes
    // later showings keep whatever place the box was left at.
    if (!m_placed) {
        centreOnScreen();
        m_placed = true;
    }
    QDialog::showEvent(event);
}

void TAboutBox::centreOnScreen()
{
    const QWidget *anchor = parentWidget() ? parentWidget()->window() : this;
    QRect frame = frameGeometry();
    frame.moveCenter(anchor->screen()->availableGeometry().center());
    move(frame.topLeft());
}

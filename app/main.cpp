#include <QApplication>

#include "about.h"
#include "editor11.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The title of every error box. Set as the name, not the display name,
    // which the desktop would append to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Quellmark for Vellarion mission compiler"));

    TForm1 Form1;
    TAboutBox AboutBox(&Form1);
    Form1.setAboutBox(&AboutBox);
    Form1.show();
    return application.exec();
}

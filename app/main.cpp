#include <QApplication>
#include <QDir>

#include "about.h"
#include "command_line.h"
#include "editor11.h"
#include "refusal.h"
#include "user_settings.h"

namespace {

constexpr int kUsageExitCode = 2;

int refuse(const QString &why)
{
    showRefusal(QStringLiteral("quellmark: %1\nusage: quellmark [FOLDER]\n").arg(why));
    return kUsageExitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    quellmark::ignoreInvalidUserFolders();
    QApplication application(argc, argv);
    // The title of every error box. Set as the name, not the display name,
    // which the desktop would append to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Quellmark for Vellarion mission compiler"));

    // A mission folder on the command line is worked in as if the program
    // had been started there.
    const CommandLine commandLine = parseCommandLine(QApplication::arguments().mid(1));
    if (!commandLine.refusal.isEmpty())
        return refuse(commandLine.refusal);
    if (!commandLine.missionFolder.isEmpty() && !QDir::setCurrent(commandLine.missionFolder))
        return refuse(QStringLiteral("cannot work in the folder %1").arg(commandLine.missionFolder));

    TForm1 Form1;
    if (Form1.startRefused())
        return 0;
    TAboutBox AboutBox(&Form1);
    Form1.setAboutBox(&AboutBox);
    Form1.show();
    return application.exec();
}

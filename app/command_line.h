#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: `quellmark [FOLDER]`. With no folder the
// program works in the folder it was started in.
struct CommandLine
{
    QString missionFolder;
    // Why the command line is refused; empty when it is not.
    QString refusal;
};

// The arguments after the program's name, Qt's own options taken out.
CommandLine parseCommandLine(const QStringList &arguments);

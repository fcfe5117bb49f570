#pragma once

#include <QString>

// Tells the user why the command line was refused: on standard error, and
// on Windows in a message box when standard error leads nowhere, as it does
// for a program started from Explorer.
void showRefusal(const QString &text);

#include "command_line.h"

#include <QFileInfo>

CommandLine parseCommandLine(const QStringList &arguments)
{
    if (arguments.size() > 1)
        return {{}, QStringLiteral("one mission folder at most, not %1 arguments").arg(arguments.size())};
    if (arguments.isEmpty())
        return {};
    const QString &folder = arguments.first();
    if (!QFileInfo(folder).isDir())
        return {{}, QStringLiteral("%1 is not a folder").arg(folder)};
    return {folder, {}};
}

#include "command_line.h"

#include <QFileInfo>

CommandLine parseCommandLine(const QStringList &arguments)
{
    if (arguments.size() > 1)
        return {{}, QStringLiteral("one mission folder at most, not %1 arguments").arg(arguments.size())};
    if (arguments.isEmpty())
        return {};
    const QString &folder = arguments.first();
    if (QFileInfo(folder).isDir())
        return {folder, {}};
    // Windows reads the backslash before a closing quote as escaping it: a
    // drive's root handed on quoted, "E:\", arrives as E:".
    if (folder.endsWith(u'"')) {
        const QString root = folder.chopped(1) + u'/';
        if (QFileInfo(root).isDir())
            return {root, {}};
    }
    return {{}, QStringLiteral("%1 is not a folder").arg(folder)};
}

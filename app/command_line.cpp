#include "command_line.h"

#include <QDir>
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
    // drive's root handed on quoted, "E:\", arrives as E:". Elsewhere a
    // quote is a character of the name like any other.
    if (QDir::separator() == u'\\' && folder.endsWith(u'"')) {
        const QString withSeparator = folder.chopped(1) + u'/';
        if (QFileInfo(withSeparator).isDir())
            return {withSeparator, {}};
    }
    return {{}, QStringLiteral("%1 is not a folder").arg(folder)};
}

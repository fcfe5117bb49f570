#pragma once

#include <QCoreApplication>
#include <QStringList>

namespace quellmark {

// Names in a sentence: "FUNC", "FUNC and SECTOR", "CRC, FUNC and SECTOR".
inline QString listedNames(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return QCoreApplication::translate("quellmark", "%1 and %2")
        .arg(names.mid(0, names.size() - 1).join(u", "), names.last());
}

} // namespace quellmark

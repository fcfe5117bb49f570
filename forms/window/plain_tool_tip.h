#pragma once

#include <QString>
#include <QTextDocument>

namespace quellmark {

// Qt shows a tooltip that looks like markup as markup; a path is words,
// even that of a folder named "<b>x</b>". Spaces are kept as they are.
inline QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

} // namespace quellmark

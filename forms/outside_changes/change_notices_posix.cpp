#include "file_looks.h"

#include <QFileSystemWatcher>

namespace quellmark {

QFileSystemWatcher *newChangeNotices(QObject *parent)
{
    return new QFileSystemWatcher(parent);
}

} // namespace quellmark

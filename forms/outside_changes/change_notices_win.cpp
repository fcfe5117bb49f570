#include "file_looks.h"

namespace quellmark {

// The system's notifications hold a handle on the watched folder, and with it
// Explorer could neither rename nor delete the mission folder or its parent.
// A look every second at five files' attributes costs next to nothing.
QFileSystemWatcher *newChangeNotices(QObject *)
{
    return nullptr;
}

} // namespace quellmark

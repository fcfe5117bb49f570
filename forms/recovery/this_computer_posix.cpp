#include <QSysInfo>

#include "mission_lock.h"

namespace quellmark {

QString thisComputersName()
{
    return QSysInfo::machineHostName();
}

} // namespace quellmark

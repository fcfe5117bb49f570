#include "mission_lock.h"

namespace quellmark {

// Lock files name the computer as the environment does: that asks no name
// server.
QString thisComputersName()
{
    return qEnvironmentVariable("COMPUTERNAME");
}

} // namespace quellmark

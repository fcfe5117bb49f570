#include "command_chords.h"

namespace quellmark {

// Windows sends AltGr as Ctrl and Alt held together.
bool altGrArrivesAsCtrlAlt()
{
    return true;
}

} // namespace quellmark

#include "command_chords.h"

namespace quellmark {

// X11 and Wayland give AltGr a modifier of their own, or none.
bool altGrArrivesAsCtrlAlt()
{
    return false;
}

} // namespace quellmark

#include "held_keys.h"

namespace quellmark {

// Qt draws the dialogs itself here and sees every key pressed in them.
void dropRepeatsOfKeysPressedElsewhere(QObject *)
{
}

} // namespace quellmark

#include "held_keys.h"

namespace quellmark {

// Qt draws the dialogs itself here and reads every key pressed in them.
void dropKeysMeantForSystemDialogs(QObject *)
{
}

} // namespace quellmark

#pragma once

class QObject;

namespace quellmark {

// Keys meant for one of the system's own dialogs, as File > Compile's save
// dialog, stay out of the program's windows once the dialog has closed.
// The dialog reads the keyboard in a loop of its own and stops reading at
// the key that confirms it: a key pressed while it was up but not read by
// then, and the repeats of a key held on from it, would reach whatever has
// the focus next, the editor gaining a line break at each, or the next
// question answered unseen. Both are dropped; a key pressed afresh once the
// dialog has gone types as ever. Lasts as long as `owner`.
void dropKeysMeantForSystemDialogs(QObject *owner);

} // namespace quellmark

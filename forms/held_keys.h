#pragma once

class QObject;

namespace quellmark {

// A key held down from one of the system's own dialogs, as the Return that
// confirms File > Compile's save dialog, goes on repeating once the dialog
// has closed, into whatever has the focus then: the editor gains a line
// break at each repeat, or the next question is answered unseen. Repeats of
// a key whose press the program never saw are dropped until the key is
// released; a key pressed afresh types as ever. Lasts as long as `owner`.
void dropRepeatsOfKeysPressedElsewhere(QObject *owner);

} // namespace quellmark

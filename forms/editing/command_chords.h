#pragma once

#include <QKeyEvent>

namespace quellmark {

// Whether a key is pressed as a command, with Ctrl, Alt or Meta held, so
// that its text is never typed: Alt+F, pressed for a menu, leaves no "f"
// behind. AltGr, which types the characters a layout keeps beside the usual
// ones (@, {, [, \), is no command: Windows reports it as Ctrl+Alt, X11 as
// the group switch or as no modifier at all, Wayland as no modifier.
bool isCommandChord(const QKeyEvent &key);

// Whether the system reports AltGr as Ctrl+Alt. Where it does not, Ctrl+Alt
// is a chord like any other.
bool altGrArrivesAsCtrlAlt();

// The same key press with no text, for the commands it stands for.
QKeyEvent withoutText(const QKeyEvent &key);

} // namespace quellmark

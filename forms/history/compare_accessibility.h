#pragma once

namespace quellmark {

// Makes the Compare window readable by screen readers: the window is
// announced by its title, and each pane as a read-only text of its rows, a
// line each, the active row's sign in the pane's description. Safe to call
// more than once.
void installCompareAccessibility();

} // namespace quellmark

#pragma once

#include <QIcon>

namespace quellmark {

// Small marks drawn at whatever size and screen density they are shown at,
// in the colours of the application's palette as it is when they are
// painted, so that they read on light and dark themes alike.

// A section with edits that are not saved: a dot in the colour of text.
QIcon unsavedEditsMark();
// Another program changed a file: an exclamation mark in a ring, in the
// colours of the notice that says so.
QIcon outsideChangeMark();

} // namespace quellmark

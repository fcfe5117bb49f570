#pragma once

#include <QRect>

namespace quellmark {

// Where a window whose frame is `frame` goes so as not to cover `area`,
// within `available`: where it is when it covers nothing; else just above
// or just below the area, whichever fits (the nearer one when both do);
// else on the roomier side, as far as `available` allows, covering what it
// must. It stays within `available` sideways.
QRect placedClearOf(const QRect &frame, const QRect &area, const QRect &available);

} // namespace quellmark

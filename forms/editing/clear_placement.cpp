#include "clear_placement.h"

#include <algorithm>

namespace quellmark {

namespace {

// `length` long, from `start` moved as little as needed to lie within
// `first`...`last`; from `first` when it is too long for that.
int clampedStart(int start, int length, int first, int last)
{
    return std::clamp(start, first, std::max(first, last - length + 1));
}

QRect keptWithin(QRect frame, const QRect &available)
{
    frame.moveLeft(clampedStart(frame.left(), frame.width(), available.left(), available.right()));
    frame.moveTop(clampedStart(frame.top(), frame.height(), available.top(), available.bottom()));
    return frame;
}

} // namespace

QRect placedClearOf(const QRect &frame, const QRect &area, const QRect &available)
{
    if (!frame.intersects(area))
        return frame;
    // Sideways within the screen first: a frame partly off it comes back as it moves aside.
    const QRect onScreen = keptWithin(frame, available);
    QRect above = onScreen;
    above.moveBottom(area.top() - 1);
    QRect below = onScreen;
    below.moveTop(area.bottom() + 1);
    const bool aboveFits = available.contains(above);
    const bool belowFits = available.contains(below);
    if (aboveFits && belowFits)
        return frame.top() - above.top() <= below.top() - frame.top() ? above : below;
    if (aboveFits || belowFits)
        return aboveFits ? above : below;
    const bool moreRoomAbove = area.top() - available.top() > available.bottom() - area.bottom();
    return keptWithin(moreRoomAbove ? above : below, available);
}

} // namespace quellmark

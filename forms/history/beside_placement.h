#pragma once

#include <QRect>

class QWidget;

namespace quellmark {

// Where a window whose frame is `frame` goes beside the main window's frame
// `mainFrame`, within `available`: right of it where there is room, else
// left of it where there is room, else on the roomier side, as far as
// `available` allows, covering what it must. Its top is level with the main
// window's where it can be; a frame larger than `available` is cut to it.
QRect placedBeside(const QRect &frame, const QRect &mainFrame, const QRect &available);

// `placed` moved down and right by `steps` times `step`, within
// `available`: its top goes down by all of it, its height shrinks where the
// screen ends, and its left stays within the screen.
QRect placedStepsDown(const QRect &placed, int steps, int step, const QRect &available);

// Moves a window not shown yet beside `mainWindow`, within the screen's
// available area, and makes it smaller where the screen is; `stepsDown`
// title bars lower and further right, so that the windows placed before it
// show their titles above it.
void placeBeside(QWidget *window, const QWidget *mainWindow, int stepsDown = 0);

} // namespace quellmark

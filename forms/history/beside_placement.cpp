#include "beside_placement.h"

#include <algorithm>

#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace quellmark {

QRect placedBeside(const QRect &frame, const QRect &mainFrame, const QRect &available)
{
    QRect placed(QPoint(), frame.size().boundedTo(available.size()));
    const int roomRight = available.right() - mainFrame.right();
    const int roomLeft = mainFrame.left() - available.left();
    const bool right = roomRight >= placed.width() || (roomLeft < placed.width() && roomRight >= roomLeft);
    placed.moveTopLeft(QPoint(right ? mainFrame.right() + 1 : mainFrame.left() - placed.width(), mainFrame.top()));
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - placed.height()));
    return placed;
}

QRect placedStepsDown(const QRect &placed, int steps, int step, const QRect &available)
{
    QRect moved = placed.translated(steps * step, steps * step);
    moved.setBottom(std::min(moved.bottom(), available.bottom()));
    moved.moveLeft(std::clamp(moved.left(), available.left(), available.right() + 1 - moved.width()));
    return moved;
}

namespace {

// The main window's title bar as its window manager framed it, which is
// known once it is shown; without a window manager, the style's.
int titleBarHeight(const QWidget *mainWindow)
{
    const int framed = mainWindow->geometry().top() - mainWindow->frameGeometry().top();
    return std::max(framed, mainWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, mainWindow));
}

} // namespace

void placeBeside(QWidget *window, const QWidget *mainWindow, int stepsDown)
{
    if (!mainWindow)
        return;
    const QScreen *screen = mainWindow->screen();
    if (!screen)
        return;
    // A window not shown yet has no frame: its frame will be as the main window's.
    QSize frameExtent = window->frameGeometry().size() - window->size();
    if (frameExtent.isNull())
        frameExtent = mainWindow->frameGeometry().size() - mainWindow->size();
    const QRect frame(window->pos(), window->size() + frameExtent);
    const QRect available = screen->availableGeometry();
    const QRect placed = placedStepsDown(placedBeside(frame, mainWindow->frameGeometry(), available), stepsDown,
                                         titleBarHeight(mainWindow), available);
    window->resize(placed.size() - frameExtent);
    window->move(placed.topLeft());
}

} // namespace quellmark

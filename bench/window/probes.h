#pragma once

#include <chrono>
#include <cstddef>

class QWidget;

namespace quellmark::bench {

class Stopwatch
{
public:
    double milliseconds() const
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_start = Clock::now();
};

// The most memory this process has held at any time so far, in bytes.
std::size_t peakResidentBytes();

// Handles events until `widget` has been painted once more: what was changed
// is then on the screen.
void waitForPaint(QWidget *widget);

} // namespace quellmark::bench

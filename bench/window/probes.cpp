#include "probes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <string>

namespace quellmark::bench {

namespace {

// Notes the first paint of a widget after it was made.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(QWidget *widget) { widget->installEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    bool m_painted = false;
};

} // namespace

std::size_t peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
}

void waitForPaint(QWidget *widget)
{
    const PaintWatcher watcher(widget);
    QTimer stuck;
    QObject::connect(&stuck, &QTimer::timeout, [] { qFatal("no frame was painted within a minute"); });
    stuck.start(60 * 1000);
    // The paint and the flush of the frame end before the event that
    // painted returns.
    while (!watcher.painted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace quellmark::bench

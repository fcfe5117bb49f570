#pragma once

#include <QDialog>
#include <QTimer>

namespace quellmark {

class CompileRun;

// The wait for compile.bat, and every program it started, to end before
// its mission is moved. Cancel leaves the compiler running and the mission
// to it; Stop ends a compiler that hangs, as the output window's Stop does,
// which the wait keeps out of reach.
class CompilerWait : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome { Ended, Cancelled, Stopped };

    CompilerWait(QWidget *window, CompileRun &compile);

    // Returns at once when the compiler has ended already.
    Outcome wait();

private:
    void stop();

    CompileRun &m_compile;
    QTimer m_poll;
    bool m_stopped = false;
};

} // namespace quellmark

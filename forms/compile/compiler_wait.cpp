#include "compiler_wait.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "compile.h"

namespace quellmark {

namespace {

constexpr int kCompilerPollMs = 100;

} // namespace

CompilerWait::CompilerWait(QWidget *window, CompileRun &compile)
    : QDialog(window)
    , m_compile(compile)
{
    setObjectName(QStringLiteral("CompilerWait"));
    setWindowTitle(tr("Compile"));
    auto *text = new QLabel(tr("Waiting for the mission compiler to finish..."), this);
    text->setObjectName(QStringLiteral("CompilerWaitText"));
    // No end to show: the bar only says that the program is alive.
    auto *busy = new QProgressBar(this);
    busy->setRange(0, 0);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *stop = buttons->addButton(tr("Stop"), QDialogButtonBox::DestructiveRole);
    stop->setObjectName(QStringLiteral("StopCompiler"));
    // Enter only ever cancels the wait; ending the compiler takes a click.
    stop->setAutoDefault(false);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setDefault(true);
    connect(stop, &QPushButton::clicked, this, &CompilerWait::stop);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(busy);
    layout->addWidget(buttons);

    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_compile.compilerHasEnded())
            accept();
    });
}

CompilerWait::Outcome CompilerWait::wait()
{
    if (m_compile.compilerHasEnded())
        return Outcome::Ended;
    m_poll.start(kCompilerPollMs);
    const int result = exec();
    m_poll.stop();
    if (m_stopped)
        return Outcome::Stopped;
    return result == QDialog::Accepted ? Outcome::Ended : Outcome::Cancelled;
}

void CompilerWait::stop()
{
    m_compile.stop();
    m_stopped = true;
    reject();
}

} // namespace quellmark

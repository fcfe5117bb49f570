#include "compiler_output_window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QVBoxLayout>

#include "compile.h"
#include "compiler_messages.h"
#include "output_log.h"
#include "source_reference.h"
#include "utf16_text.h"

namespace quellmark {

namespace {

// Often enough to read as live, seldom enough that a compiler printing
// without pause costs the window little.
constexpr int kOutputPollMs = 50;
// Laying out text is what showing it costs: lines are appended in portions
// that take a few hundredths of a second at most, with events handled
// between them.
constexpr std::size_t kCharactersPerPortion = 32 * 1024;

} // namespace

// Read-only, but with a caret, so that Enter can follow the line it is on.
class CompilerOutputWindow::OutputView : public QPlainTextEdit
{
public:
    OutputView(QWidget *parent, std::function<bool(const QTextBlock &)> follow)
        : QPlainTextEdit(parent)
        , m_follow(std::move(follow))
    {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        document()->setUndoRedoEnabled(false);
        document()->setMaximumBlockCount(int(OutputLog::kKeptLines));
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        const QTextBlock block = cursorForPosition(at).block();
        // Below the last line is no line at all.
        if (blockBoundingGeometry(block).translated(contentOffset()).contains(at) && m_follow(block))
            return;
        QPlainTextEdit::mouseDoubleClickEvent(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && m_follow(textCursor().block()))
            return;
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    std::function<bool(const QTextBlock &)> m_follow;
};

class CompilerOutputWindow::LinkHighlighter : public QSyntaxHighlighter
{
public:
    explicit LinkHighlighter(QPlainTextEdit *view)
        : QSyntaxHighlighter(view->document())
    {
        m_link.setForeground(view->palette().link());
        m_link.setFontUnderline(true);
    }

protected:
    void highlightBlock(const QString &text) override
    {
        if (const std::optional<SourceReference> reference = findSourceReference(viewOf(text)))
            setFormat(int(reference->start), int(reference->length), m_link);
    }

private:
    QTextCharFormat m_link;
};

CompilerOutputWindow::CompilerOutputWindow(QWidget *mainWindow, CompilerMessages &messages)
    : QWidget(mainWindow, Qt::Tool)
    , m_view(new OutputView(this, [this](const QTextBlock &block) { return followLink(block); }))
    , m_dropped(new QLabel(this))
    , m_earlierMission(new QLabel(
          tr("This output is from the mission open before: its messages no longer lead to the editors."), this))
    , m_end(new QLabel(this))
    , m_previousMessage(new QPushButton(tr("Previous Message"), this))
    , m_nextMessage(new QPushButton(tr("Next Message"), this))
    , m_stop(new QPushButton(tr("Stop"), this))
    , m_messages(messages)
{
    setObjectName(QStringLiteral("CompilerOutputWindow"));
    setWindowTitle(tr("Compiler output"));
    m_view->setObjectName(QStringLiteral("CompilerOutputText"));
    m_dropped->setObjectName(QStringLiteral("DroppedLines"));
    m_earlierMission->setObjectName(QStringLiteral("EarlierMission"));
    m_end->setObjectName(QStringLiteral("CompilerEnd"));
    m_previousMessage->setObjectName(QStringLiteral("PreviousMessage"));
    m_nextMessage->setObjectName(QStringLiteral("NextMessage"));
    m_stop->setObjectName(QStringLiteral("StopCompiler"));
    new LinkHighlighter(m_view);

    m_dropped->hide();
    m_earlierMission->hide();
    m_end->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_stop->setEnabled(false);
    connect(m_stop, &QPushButton::clicked, this, &CompilerOutputWindow::stop);
    // The window's F4 and Shift+F4 are the main window's, which a tool
    // window shares.
    connect(m_previousMessage, &QPushButton::clicked, this, [this] { m_messages.step(MessageStep::Previous); });
    connect(m_nextMessage, &QPushButton::clicked, this, [this] { m_messages.step(MessageStep::Next); });
    connect(&m_messages, &CompilerMessages::chosen, this, &CompilerOutputWindow::showChosen);
    enableSteps();
    connect(&m_poll, &QTimer::timeout, this, &CompilerOutputWindow::takeOutput);
    followTheEnd();

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_end, 1);
    bottom->addWidget(m_previousMessage);
    bottom->addWidget(m_nextMessage);
    bottom->addWidget(m_stop);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_earlierMission);
    layout->addWidget(m_dropped);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);
    m_end->setText(tr("compile.bat has not run yet."));
    resize(640, 240);
}

CompilerOutputWindow::~CompilerOutputWindow() = default;

void CompilerOutputWindow::follow(std::shared_ptr<CompileRun> run)
{
    m_run = std::move(run);
    m_view->clear();
    m_shownLines = 0;
    m_appendedLines = 0;
    m_closingLine.clear();
    m_closingLineShown = false;
    m_messages.restart();
    enableSteps();
    m_ofOpenMission = true;
    m_earlierMission->hide();
    m_following = true;
    m_dropped->hide();
    showAgain();
    takeOutput();
}

// What the run still writes is shown, but read for messages no more: they
// would mark the lines of the mission open now.
void CompilerOutputWindow::forgetMission()
{
    m_ofOpenMission = false;
    m_earlierMission->setVisible(m_run != nullptr);
    enableSteps();
}

void CompilerOutputWindow::endWith(const QString &line)
{
    m_closingLine = line;
    takeOutput();
}

void CompilerOutputWindow::showAgain()
{
    placeBesideMainWindow();
    show();
    raise();
    activateWindow();
}

// Below the main window and as wide, where the screen has room, so that the
// editors stay in sight; elsewhere the system places it.
void CompilerOutputWindow::placeBesideMainWindow()
{
    if (std::exchange(m_placed, true))
        return;
    const QWidget *mainWindow = parentWidget();
    resize(mainWindow->width(), height());
    const QRect below(mainWindow->frameGeometry().bottomLeft() + QPoint(0, 1), frameSize());
    if (mainWindow->screen()->availableGeometry().contains(below))
        move(below.topLeft());
}

void CompilerOutputWindow::takeOutput()
{
    const OutputLog::Batch batch = m_run->takeOutput(kCharactersPerPortion);
    appendLines(batch.lines);
    if (m_ofOpenMission)
        readMessages(batch);
    const bool ended = m_run->compilerHasEnded();
    const bool allShown = ended && batch.finished;
    if (allShown)
        appendClosingLine();
    showDroppedLines(batch);
    showEnd(ended);
    if (allShown)
        m_poll.stop();
    else
        m_poll.start(batch.waiting > 0 ? 0 : kOutputPollMs);
}

// The view stays at the end of the output while the author leaves it there,
// also when the window or the dropped-lines notice above the view changes
// its height; scrolled elsewhere, it stays where the author put it.
void CompilerOutputWindow::followTheEnd()
{
    QScrollBar *scroll = m_view->verticalScrollBar();
    connect(scroll, &QScrollBar::valueChanged, this, [this, scroll](int value) {
        if (!m_appending)
            m_following = value == scroll->maximum();
    });
    connect(scroll, &QScrollBar::rangeChanged, this, [this, scroll](int, int maximum) {
        if (m_following)
            scroll->setValue(maximum);
    });
}

// One edit for the whole portion; the document drops the oldest lines
// beyond what it keeps, which moves the view as it appends.
void CompilerOutputWindow::appendLines(const std::vector<std::u16string> &lines)
{
    if (lines.empty())
        return;
    QString text;
    for (const std::u16string &line : lines) {
        if (&line != &lines.front())
            text += QLatin1Char('\n');
        text += QString::fromStdU16String(line);
    }
    // Characters that would start a line of their own in the document.
    for (const char16_t breaking : {u'\u2029', u'\uFDD0', u'\uFDD1'})
        text.replace(QChar(breaking), QChar::ReplacementCharacter);
    m_appending = true;
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    // The document starts with one empty line of its own, which the first
    // line of output fills.
    if (m_shownLines > 0)
        cursor.insertBlock();
    cursor.insertText(text);
    m_appending = false;
    m_appendedLines += lines.size();
    m_shownLines = std::min<std::uint64_t>(m_shownLines + lines.size(), OutputLog::kKeptLines);
    if (m_following)
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
}

// A line of the view like those of the output, numbered after them, so
// that the view's lines still lead to the messages of the lines they show.
void CompilerOutputWindow::appendClosingLine()
{
    if (m_closingLine.isEmpty() || m_closingLineShown)
        return;
    appendLines({m_closingLine.toStdU16String()});
    m_closingLineShown = true;
    if (m_ofOpenMission) {
        m_messages.dropBefore(firstShownLine());
        enableSteps();
    }
}

// The lines neither shown nor waiting to be: those the window let go to
// keep its last lines, and those that came faster than it showed them.
void CompilerOutputWindow::showDroppedLines(const OutputLog::Batch &batch)
{
    const std::uint64_t shownOutput = m_shownLines - (m_closingLineShown ? 1 : 0);
    const std::uint64_t dropped = batch.lineCount - batch.waiting - shownOutput;
    m_dropped->setVisible(dropped > 0);
    m_dropped->setText(dropped == 1 ? tr("1 earlier line was dropped.")
                                    : tr("%1 earlier lines were dropped.").arg(dropped));
}

void CompilerOutputWindow::showEnd(bool ended)
{
    m_stop->setEnabled(!ended);
    if (!ended)
        m_end->setText(tr("compile.bat is still running."));
    else if (m_run->wasStopped())
        m_end->setText(tr("compile.bat was stopped."));
    else if (const std::optional<int> code = m_run->exitCode())
        m_end->setText(tr("compile.bat ended with exit code %1.").arg(*code));
    else
        m_end->setText(tr("compile.bat ended without an exit code."));
}

void CompilerOutputWindow::stop()
{
    m_run->stop();
    showEnd(true);
}

// The messages of the lines the view keeps, no others: however much the
// compiler writes, their number stays bounded.
void CompilerOutputWindow::readMessages(const OutputLog::Batch &batch)
{
    std::uint64_t outputLine = m_appendedLines - batch.lines.size();
    for (const std::u16string &line : batch.lines) {
        if (std::optional<CompilerMessage> message = readCompilerMessage(line, outputLine))
            m_messages.add(std::move(*message));
        ++outputLine;
    }
    m_messages.dropBefore(firstShownLine());
    enableSteps();
}

void CompilerOutputWindow::enableSteps()
{
    const bool any = !m_messages.all().empty();
    m_previousMessage->setEnabled(any);
    m_nextMessage->setEnabled(any);
}

std::uint64_t CompilerOutputWindow::firstShownLine() const
{
    return m_appendedLines - m_shownLines;
}

bool CompilerOutputWindow::followLink(const QTextBlock &block)
{
    return m_shownLines > 0 && m_messages.choose(firstShownLine() + std::uint64_t(block.blockNumber()));
}

// The message's line, selected, as long as the view keeps it.
void CompilerOutputWindow::showChosen(const CompilerMessage &message)
{
    if (message.outputLine < firstShownLine())
        return;
    QTextCursor line(m_view->document()->findBlockByNumber(int(message.outputLine - firstShownLine())));
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    m_view->setTextCursor(line);
}

} // namespace quellmark

#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QTimer>
#include <QWidget>

#include "output_log.h"

class QLabel;
class QPushButton;
class QTextBlock;

namespace quellmark {

class CompileRun;
class CompilerMessages;
struct CompilerMessage;

// The compiler's own words: what compile.bat writes while it runs, kept
// until the next compile. A line that names a place in a section is a
// message, and a link, followed by a double-click or Enter; the messages of
// the lines it keeps go to `messages`, and it shows the one gone to. Once a
// mission folder is opened anew, the run's messages name lines the editors
// no longer hold: its output goes on showing, marked as the last mission's,
// and none of its messages goes to `messages`.
class CompilerOutputWindow : public QWidget
{
    Q_OBJECT

public:
    CompilerOutputWindow(QWidget *mainWindow, CompilerMessages &messages);
    ~CompilerOutputWindow() override;

    // Shows `run`'s output from its start, in place of the last run's.
    void follow(std::shared_ptr<CompileRun> run);
    void showAgain();
    // A mission folder was opened, another or the same again.
    void forgetMission();
    // Adds `line`, the program's own, after the last of the run's output,
    // once that has all been shown.
    void endWith(const QString &line);

private:
    class OutputView;
    class LinkHighlighter;

    void placeBesideMainWindow();
    void followTheEnd();
    void takeOutput();
    void appendLines(const std::vector<std::u16string> &lines);
    void appendClosingLine();
    void readMessages(const OutputLog::Batch &batch);
    void showDroppedLines(const OutputLog::Batch &batch);
    void showEnd(bool ended);
    void stop();
    bool followLink(const QTextBlock &block);
    void showChosen(const CompilerMessage &message);
    void enableSteps();
    std::uint64_t firstShownLine() const;

    OutputView *m_view;
    QLabel *m_dropped;
    QLabel *m_earlierMission;
    QLabel *m_end;
    QPushButton *m_previousMessage;
    QPushButton *m_nextMessage;
    QPushButton *m_stop;
    QTimer m_poll;
    CompilerMessages &m_messages;
    std::shared_ptr<CompileRun> m_run;
    std::uint64_t m_shownLines = 0;
    // Every line appended to the view for this run; the view keeps the last
    // m_shownLines of them. The log may have dropped lines in between.
    std::uint64_t m_appendedLines = 0;
    // The line to end the run's output with, until it is shown.
    QString m_closingLine;
    // Whether the view shows it, as its last line.
    bool m_closingLineShown = false;
    // Whether the run compiled the mission open now.
    bool m_ofOpenMission = true;
    bool m_following = true;
    bool m_appending = false;
    bool m_placed = false;
};

} // namespace quellmark

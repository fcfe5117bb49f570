#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QTimer>
#include <QWidget>

#include "output_log.h"
#include "source_reference.h"

class QLabel;
class QPushButton;
class QTextBlock;

namespace quellmark {

class CompileRun;

// The compiler's own words: what compile.bat writes while it runs, kept
// until the next compile. A line that names a place in a section is a link,
// followed by a double-click or Enter.
class CompilerOutputWindow : public QWidget
{
    Q_OBJECT

public:
    using GoTo = std::function<void(const SourceReference &)>;

    CompilerOutputWindow(QWidget *mainWindow, GoTo goTo);
    ~CompilerOutputWindow() override;

    // Shows `run`'s output from its start, in place of the last run's.
    void follow(std::shared_ptr<CompileRun> run);
    void showAgain();

private:
    class OutputView;
    class LinkHighlighter;

    void placeBesideMainWindow();
    void followTheEnd();
    void takeOutput();
    void appendLines(const std::vector<std::u16string> &lines);
    void showDroppedLines(const OutputLog::Batch &batch);
    void showEnd(bool ended);
    void stop();
    bool followLink(const QTextBlock &block);

    OutputView *m_view;
    QLabel *m_dropped;
    QLabel *m_end;
    QPushButton *m_stop;
    QTimer m_poll;
    GoTo m_goTo;
    std::shared_ptr<CompileRun> m_run;
    std::uint64_t m_shownLines = 0;
    bool m_following = true;
    bool m_appending = false;
    bool m_placed = false;
};

} // namespace quellmark

// Feeds the Compiler output window what a runaway compiler writes and
// measures what it costs the editor: the time to the last line, the longest
// pause of the event loop meanwhile, and the memory it took.
//
//   compiler_output_bench
//
// Each output runs in a process of its own, so that each peak is its own.
// compile.bat runs as a shell script through a stand-in for Wine, which
// leaves the editor's side of the pipe as it is with the real one.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "compile.h"
#include "compiler_messages.h"
#include "compiler_output_window.h"
#include "output_log.h"
#include "probes.h"

namespace fs = std::filesystem;
using namespace quellmark;

namespace {

constexpr std::uint64_t kOutputBytes = 100ull << 20;
constexpr char kMessage[] = "func.txt(12,5): error E12: a message of about the length compilers write";

struct Output
{
    const char *name;
    std::string script;
    std::uint64_t lines;
};

Output outputNamed(const std::string &name)
{
    const std::uint64_t messageLines = kOutputBytes / (sizeof kMessage);
    const std::uint64_t longestLines = kOutputBytes / OutputLog::kLongestLine;
    if (name == "messages")
        return {"100 MiB of compiler messages",
                "yes '" + std::string(kMessage) + "' | head -n " + std::to_string(messageLines) + "\n",
                messageLines};
    if (name == "unbroken")
        return {"100 MiB without a line break",
                "head -c " + std::to_string(kOutputBytes) + " /dev/zero | tr '\\\\0' x\n", longestLines};
    return {"200 000 short lines", "seq -f 'line %.0f' 1 200000\n", 200'000};
}

void write(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

int measure(const std::string &name, int argc, char **argv)
{
    const fs::path folder = fs::temp_directory_path() / ("quellmark-output-bench-" + name);
    fs::create_directories(folder / "bin");
    write(folder / "bin" / "wine", "#!/bin/sh\nshift 2\nexec /bin/sh \"$@\"\n");
    fs::permissions(folder / "bin" / "wine", fs::perms::owner_all);
    ::setenv("PATH", (folder / "bin").string().append(":").append(std::getenv("PATH")).c_str(), 1);
    const Output output = outputNamed(name);
    write(folder / "compile.bat", output.script);

    QApplication app(argc, argv);
    QWidget mainWindow;
    mainWindow.show();
    CompilerMessages messages;
    CompilerOutputWindow window(&mainWindow, messages);
    auto *view = window.findChild<QPlainTextEdit *>(QStringLiteral("CompilerOutputText"));
    auto *dropped = window.findChild<QLabel *>(QStringLiteral("DroppedLines"));
    auto *end = window.findChild<QLabel *>(QStringLiteral("CompilerEnd"));
    const auto linesSeen = [&] {
        const QString count = dropped->isVisible() ? dropped->text().section(' ', 0, 0) : QString();
        return count.toULongLong() + std::uint64_t(view->blockCount());
    };
    bench::waitForPaint(&mainWindow);
    const std::size_t peakBefore = bench::peakResidentBytes();

    QElapsedTimer sinceTick;
    qint64 longestPause = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.restart());
    });
    const bench::Stopwatch clock;
    window.follow(std::make_shared<CompileRun>(folder.string()));
    sinceTick.start();
    tick.start(5);
    while (!end->text().startsWith(QStringLiteral("compile.bat ended")) || linesSeen() < output.lines)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double milliseconds = clock.milliseconds();
    tick.stop();

    std::printf("%-30s %10llu %10.0f %10lld %10.0f %10.0f\n", output.name,
                static_cast<unsigned long long>(output.lines), milliseconds,
                static_cast<long long>(longestPause), peakBefore / 1048576.0,
                bench::peakResidentBytes() / 1048576.0);
    fs::remove_all(folder);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        return measure(argv[1], argc, argv);
    std::printf("%-30s %10s %10s %10s %10s %10s\n", "Output", "lines", "to last", "longest", "peak MiB",
                "peak MiB");
    std::printf("%-30s %10s %10s %10s %10s %10s\n", "", "", "line, ms", "pause, ms", "before", "after");
    std::fflush(stdout);
    for (const char *name : {"short", "messages", "unbroken"}) {
        const std::string command = std::string(argv[0]) + " " + name + " -platform offscreen";
        if (std::system(command.c_str()) != 0)
            return 1;
    }
    return 0;
}

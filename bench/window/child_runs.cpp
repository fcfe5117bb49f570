#include "child_runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "about.h"
#include "charmap.h"
#include "editor11.h"
#include "find_dialog.h"
#include "outside_changes.h"
#include "recovery_copies.h"
#include "section_history.h"
#include "text_snapshot.h"
#include "probes.h"
#include "sections.h"

namespace quellmark::bench {

namespace {

using Texts = std::array<QString, kSectionCount>;

// Keeps Qt's notes on the offscreen platform out of a child run's output,
// from before the application starts; errors still show.
class QuietQtNotes
{
public:
    QuietQtNotes() { s_qtHandler = qInstallMessageHandler(&QuietQtNotes::handleMessage); }

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            s_qtHandler(type, context, message);
    }

    static inline QtMessageHandler s_qtHandler = nullptr;
};

class ChildApplication
{
    QuietQtNotes m_quiet;
    char m_name[13] = "window_bench";
    char *m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    QApplication m_application{m_argc, m_argv};
};

constexpr int kKeystrokes = 10;

void print(const char *name, double value)
{
    std::printf("%s %.6f\n", name, value);
}

std::string pathOf(const std::string &folder, std::string_view fileName)
{
    return folder + '/' + std::string(fileName);
}

std::string readWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A command that fails shows an error box and waits for an answer nobody
// gives: end the run instead, with the box's text.
void failOnErrorBoxes()
{
    auto *watch = new QTimer(QCoreApplication::instance());
    QObject::connect(watch, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            qFatal("error box: %s", qPrintable(box->text()));
    });
    watch->start(100);
}

// The I/O floor: read() of every section file whole.
double timeRead(const std::string &folder)
{
    const Stopwatch watch;
    for (const Section &section : kSections) {
        const int file = ::open(pathOf(folder, section.fileName).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        ::fstat(file, &st);
        const auto bytes = std::make_unique_for_overwrite<char[]>(std::size_t(st.st_size));
        for (off_t got = 0; got < st.st_size;) {
            const ssize_t part = ::read(file, bytes.get() + got, std::size_t(st.st_size - got));
            if (part <= 0)
                qFatal("cannot read %s", section.fileName.data());
            got += part;
        }
        ::close(file);
    }
    return watch.milliseconds();
}

// The I/O floor: write() and fsync() of the same bytes to new files beside them.
double timeWriteAndSync(const std::string &folder)
{
    std::array<std::string, kSectionCount> bytes;
    std::array<std::string, kSectionCount> paths;
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        bytes[i] = readWhole(pathOf(folder, kSections[i].fileName));
        paths[i] = pathOf(folder, "floor-" + std::string(kSections[i].fileName));
    }
    const Stopwatch watch;
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const int file = ::open(paths[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (std::size_t put = 0; put < bytes[i].size();) {
            const ssize_t part = ::write(file, bytes[i].data() + put, bytes[i].size() - put);
            if (part <= 0)
                qFatal("cannot write %s", paths[i].c_str());
            put += std::size_t(part);
        }
        ::fsync(file);
        ::close(file);
    }
    const double ms = watch.milliseconds();
    for (const std::string &path : paths)
        ::unlink(path.c_str());
    return ms;
}

Texts editorTexts(const std::string &folder)
{
    Texts texts;
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const EditorText text = decodeSection(readWhole(pathOf(folder, kSections[i].fileName)));
        const std::u16string_view chars = text.text();
        texts[i] = QString(reinterpret_cast<const QChar *>(chars.data()), qsizetype(chars.size()));
    }
    return texts;
}

// Five bare editors, wrapping no lines as the window's do: the widget floor.
class BareEditors
{
public:
    BareEditors()
    {
        for (std::size_t i = 0; i < kSectionCount; ++i) {
            auto *editor = new QPlainTextEdit;
            editor->setLineWrapMode(QPlainTextEdit::NoWrap);
            m_pages.addTab(editor, QString::fromLatin1(kSections[i].name.data(), qsizetype(kSections[i].name.size())));
            m_editors[i] = editor;
        }
        m_pages.resize(544, 375);
    }

    QWidget *window() { return &m_pages; }
    QPlainTextEdit *editor(std::size_t index) const { return m_editors[index]; }

    void fill(std::size_t index, const QString &text) { m_editors[index]->setPlainText(text); }

    double timeFill(const Texts &texts)
    {
        const Stopwatch watch;
        for (std::size_t i = 0; i < kSectionCount; ++i)
            fill(i, texts[i]);
        return watch.milliseconds();
    }

    double timeTextOut()
    {
        const Stopwatch watch;
        for (std::size_t i = 0; i < kSectionCount; ++i)
            textOut(i);
        return watch.milliseconds();
    }

    QString textOut(std::size_t index) const { return m_editors[index]->document()->toRawText(); }

private:
    QTabWidget m_pages;
    std::array<QPlainTextEdit *, kSectionCount> m_editors{};
};

std::unique_ptr<TForm1> showForm()
{
    auto form = std::make_unique<TForm1>();
    form->show();
    waitForPaint(form.get());
    return form;
}

QPlainTextEdit *firstEditor(TForm1 *form)
{
    return form->findChild<QPlainTextEdit *>(QLatin1StringView(kSections[0].editor.data()));
}

// Types at the end of the editor's text, each key until its frame is
// painted, and returns the time of each.
std::array<double, kKeystrokes> typeAtTheEnd(QPlainTextEdit *editor)
{
    editor->moveCursor(QTextCursor::End);
    editor->viewport()->update();
    waitForPaint(editor->viewport());
    std::array<double, kKeystrokes> times{};
    for (double &time : times) {
        const Stopwatch watch;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor, &release);
        waitForPaint(editor->viewport());
        time = watch.milliseconds();
    }
    return times;
}

std::array<double, kKeystrokes> typeAtTheEnd(TForm1 *form)
{
    return typeAtTheEnd(firstEditor(form));
}

// A character at the start of every section: Revert All then puts each
// file's text in place of its editor's, as one undo step.
void editEverySection(TForm1 *form)
{
    for (const Section &section : kSections)
        QTextCursor(form->findChild<QPlainTextEdit *>(QLatin1StringView(section.editor.data()))->document())
            .insertText(QStringLiteral("x"));
}

// Edit > Find, filled in, searching the first section only.
FindDialog *openFindDialog(TForm1 *form, const QString &text, const QString &replacement)
{
    form->findChild<QAction *>(QStringLiteral("Find"))->trigger();
    auto *dialog = form->findChild<FindDialog *>();
    dialog->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(text);
    dialog->findChild<QLineEdit *>(QStringLiteral("replaceText"))->setText(replacement);
    dialog->findChild<QCheckBox *>(QStringLiteral("matchCase"))->setChecked(true);
    return dialog;
}

// Clicks the dialog's button and returns the time until the first section's
// next frame.
double timeClick(FindDialog *dialog, const char *button, QPlainTextEdit *editor)
{
    const Stopwatch watch;
    dialog->findChild<QPushButton *>(QLatin1StringView(button))->click();
    waitForPaint(editor->viewport());
    return watch.milliseconds();
}

// Find Next from the start of the first section to a word that only its
// last line holds.
double timeFindOnTheLastLine(TForm1 *form)
{
    const QString word = QStringLiteral("QuellFindMe");
    QPlainTextEdit *editor = firstEditor(form);
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(word);
    editor->moveCursor(QTextCursor::Start);
    FindDialog *dialog = openFindDialog(form, word, {});
    const double ms = timeClick(dialog, "findNextButton", editor);
    if (editor->textCursor().selectedText() != word)
        qFatal("Find did not select the word on the last line");
    return ms;
}

// Replace All in the first section, with a word put at the start of lines
// spread over it: one for every 100 bytes of its file.
double timeReplaceAll(TForm1 *form, std::size_t matches)
{
    const QString word = QStringLiteral("QuellMarkWord");
    QPlainTextEdit *editor = firstEditor(form);
    QStringList lines = editor->document()->toRawText().split(QChar::ParagraphSeparator);
    const qsizetype stride = lines.size() / qsizetype(matches);
    for (qsizetype i = 0; i < qsizetype(matches); ++i)
        lines[i * stride].prepend(word);
    editor->setPlainText(lines.join(QChar::ParagraphSeparator));
    editor->moveCursor(QTextCursor::Start);
    FindDialog *dialog = openFindDialog(form, word, QStringLiteral("Replaced"));
    const double ms = timeClick(dialog, "replaceAllButton", editor);
    const QString result = dialog->findChild<QLabel *>(QStringLiteral("result"))->text();
    if (result != QStringLiteral("Replaced %1 matches.").arg(matches))
        qFatal("Replace All: %s", qPrintable(result));
    return ms;
}

// The window's share of a copy of the first section's unsaved edits: its
// text, taken a slice between two events; the longest of those pauses.
double timeCopySnapshot(TForm1 *form)
{
    quellmark::TextSnapshot snapshot(firstEditor(form)->document(), nullptr);
    bool taken = false;
    QObject::connect(&snapshot, &quellmark::TextSnapshot::taken, [&taken] { taken = true; });
    const Stopwatch first;
    snapshot.start();
    double longest = first.milliseconds();
    while (!taken) {
        const Stopwatch turn;
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.milliseconds());
    }
    return longest;
}

// The writer's share: the copy's bytes made and written as safely as a save.
double timeCopyWrite(TForm1 *form, const std::string &folder)
{
    const QString text = firstEditor(form)->document()->toRawText();
    const Stopwatch watch;
    RecoveryCopies(nativeFileSystem(), pathOf(folder, "recovery-bench"))
        .write(0, {folder, folder, "crc.txt", std::nullopt, 0},
               std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())));
    const double ms = watch.milliseconds();
    std::filesystem::remove_all(pathOf(folder, "recovery-bench"));
    return ms;
}

// Lets the event loop run, as between keystrokes.
void idle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The open mission's local history, which the window writes on a thread of its own.
std::shared_ptr<LocalHistory> historyOf(TForm1 *form)
{
    return form->findChild<SectionHistory *>()->history();
}

std::size_t versionCount(const LocalHistory &history, HistoryEvent event)
{
    const std::vector<HistoryVersion> versions = history.versions();
    return std::size_t(std::count_if(versions.begin(), versions.end(),
                                     [event](const HistoryVersion &version) { return version.event == event; }));
}

// Lets the window run until its history holds a version of every section
// under `event`: the history's thread writes them after the window asked.
void waitForHistory(TForm1 *form, HistoryEvent event)
{
    const std::shared_ptr<LocalHistory> history = historyOf(form);
    while (versionCount(*history, event) < kSectionCount)
        idle(1);
}

double timeChangeHandler(TForm1 *form)
{
    const Stopwatch watch;
    form->CRCtxtChange();
    return watch.milliseconds();
}

void timeWindow(const std::string &folder)
{
    const Texts texts = editorTexts(folder);
    print("read", timeRead(folder));
    {
        BareEditors bare;
        print("fill", bare.timeFill(texts));
        print("refill", bare.timeFill(texts));
        print("textOut", bare.timeTextOut());
        bare.window()->show();
        waitForPaint(bare.window());
        for (const double time : typeAtTheEnd(bare.editor(0)))
            print("keystrokeFloor", time);
    }
    print("writeSync", timeWriteAndSync(folder));

    // The window leaves the mission folder once it has taken it: each run
    // starts it there again.
    std::filesystem::current_path(folder);
    const Stopwatch startUp;
    std::unique_ptr<TForm1> form = showForm();
    print("startUp", startUp.milliseconds());
    // Typing at once, while the history's thread writes the loaded texts.
    for (const double time : typeAtTheEnd(form.get()))
        print("keystroke", time);
    waitForHistory(form.get(), HistoryEvent::Loaded);
    print("historyLoaded", startUp.milliseconds());
    // A copy of the typed section is made two seconds after the last key;
    // typing on while it is written.
    idle(2050);
    for (const double time : typeAtTheEnd(form.get()))
        print("keystrokeCopying", time);
    print("copySnapshot", timeCopySnapshot(form.get()));
    std::filesystem::create_directory(pathOf(folder, "recovery-bench"));
    print("copyWrite", timeCopyWrite(form.get(), folder));
    // The comparison of every file with what the sections last read or wrote.
    const Stopwatch outsideCheck;
    if (!form->findChild<quellmark::OutsideChanges *>()->mayOverwriteAll())
        qFatal("the files changed on disk");
    print("outsideCheck", outsideCheck.milliseconds());
    const Stopwatch saveAll;
    form->saveallClick();
    print("saveAll", saveAll.milliseconds());
    waitForHistory(form.get(), HistoryEvent::Saved);
    print("historySaved", saveAll.milliseconds());
    // All commands are disabled after saving: the handler does all its work.
    print("changeHandler", timeChangeHandler(form.get()));
    editEverySection(form.get());
    const Stopwatch revertAll;
    form->revartallClick();
    print("revertAll", revertAll.milliseconds());
    waitForHistory(form.get(), HistoryEvent::BeforeRevert);
    print("historyReverted", revertAll.milliseconds());
    print("find", timeFindOnTheLastLine(form.get()));
    print("replaceAll", timeReplaceAll(form.get(), std::filesystem::file_size(pathOf(folder, kSections[0].fileName)) / 100));

    // Each run opens the mission for the first time: its history starts empty.
    const std::string historyFolder = historyOf(form.get())->folder();
    form.reset();
    std::filesystem::remove_all(historyFolder);
}

} // namespace

int timeWorkspace(const std::string &folder, int runs)
{
    ChildApplication application;
    failOnErrorBoxes();
    std::filesystem::current_path(folder);
    for (int run = 0; run < runs; ++run)
        timeWindow(folder);
    return 0;
}

int peakOfWindow(const std::string &folder)
{
    ChildApplication application;
    failOnErrorBoxes();
    std::filesystem::current_path(folder);
    const std::unique_ptr<TForm1> form = showForm();
    typeAtTheEnd(form.get());
    form->saveallClick();
    editEverySection(form.get());
    form->revartallClick();
    // What the history's thread holds while it writes counts too.
    waitForHistory(form.get(), HistoryEvent::BeforeRevert);
    print("peak", double(peakResidentBytes()));
    return 0;
}

int peakOfStartUp(const std::string &folder)
{
    ChildApplication application;
    failOnErrorBoxes();
    std::filesystem::current_path(folder);
    const std::unique_ptr<TForm1> form = showForm();
    waitForHistory(form.get(), HistoryEvent::Loaded);
    print("peak", double(peakResidentBytes()));
    return 0;
}

int peakOfWidgetFloor(const std::string &textFolder, FloorPeak until)
{
    ChildApplication application;
    BareEditors bare;
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const std::string path = pathOf(textFolder, kSections[i].fileName);
        const auto size = qsizetype(std::filesystem::file_size(path));
        QString text(size / qsizetype(sizeof(QChar)), Qt::Uninitialized);
        std::ifstream(path, std::ios::binary).read(reinterpret_cast<char *>(text.data()), size);
        bare.fill(i, text);
    }
    bare.window()->show();
    waitForPaint(bare.window());
    if (until == FloorPeak::TextsReadOut) {
        for (std::size_t i = 0; i < kSectionCount; ++i)
            bare.textOut(i);
    }
    print("peak", double(peakResidentBytes()));
    return 0;
}

namespace {

// Shows the window and tells the parent, which times the start-up, once it
// has painted.
int showUntilPainted(QWidget *window)
{
    window->show();
    waitForPaint(window);
    print("shown", 1);
    std::fflush(stdout);
    return 0;
}

// A window of the main window's size with one widget in it.
int showWindowAround(QWidget *centralWidget)
{
    QMainWindow window;
    window.resize(544, 375);
    window.setCentralWidget(centralWidget);
    return showUntilPainted(&window);
}

} // namespace

int showMissionWindow(const std::string &folder)
{
    ChildApplication application;
    std::filesystem::current_path(folder);
    TForm1 form;
    TAboutBox aboutBox(&form);
    form.setAboutBox(&aboutBox);
    return showUntilPainted(&form);
}

int showEmptyWindow()
{
    ChildApplication application;
    QMainWindow window;
    window.resize(544, 375);
    return showUntilPainted(&window);
}

int showOneLabelWindow()
{
    ChildApplication application;
    return showWindowAround(new QLabel(QStringLiteral("A line of text")));
}

int showOneEditorWindow()
{
    ChildApplication application;
    return showWindowAround(new QPlainTextEdit(QStringLiteral("A line of text")));
}

} // namespace quellmark::bench

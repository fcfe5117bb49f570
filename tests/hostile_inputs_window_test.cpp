// Odd files, odd folders and odd text through the real window: each is
// refused with its message or comes back byte for byte, and nothing blocks.

#include <QClipboard>
#include <QTest>
#include <QTextDocument>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <functional>
#include <random>

#include "section_format.h"
#include "window_fixtures.h"

namespace fs = std::filesystem;

namespace {

const QString kOverwriteQuestion = QStringLiteral("These files changed on disk since Quellmark read them:");

const QString kTitle = QStringLiteral("Quellmark for Vellarion mission compiler");

QString textOf(QObject *window, const char *editor)
{
    return editorOf(window, editor)->document()->toRawText();
}

// Makes the section changed without changing its text.
void changeKeepingText(QObject *window, const char *editor)
{
    QTest::keyClicks(editorOf(window, editor), "x");
    editorOf(window, editor)->undo();
}

// Every byte a line can hold, in lines of every length up to 4 KiB, to `size` bytes.
std::string bigSection(std::size_t size)
{
    std::string bytes;
    bytes.reserve(size + 4096);
    for (std::size_t line = 0; bytes.size() < size; ++line) {
        for (std::size_t i = 0; i < line % 4096; ++i) {
            const char byte = char((line + i) % 256);
            bytes += byte == '\r' || byte == '\x1a' ? ' ' : byte;
        }
        bytes += "\r\n";
    }
    return bytes;
}

// Random bytes with one SUB, three quarters in.
std::string randomBytesWithSub(std::size_t size)
{
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char &b : bytes) {
        do
            b = char(byte(random));
        while (b == '\x1a');
    }
    bytes[size * 3 / 4] = '\x1a';
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::function<void(const TestFolder &)>)

class HostileInputsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(kTitle); }

    void whatIsNoFileIsRefusedWithoutBlocking_data()
    {
        QTest::addColumn<std::function<void(const TestFolder &)>>("makeInPlace");
        using Make = std::function<void(const TestFolder &)>;
        QTest::newRow("folder") << Make([](const TestFolder &f) { fs::create_directory(f.path() / "crc.txt"); });
#ifndef Q_OS_WIN
        // Named pipes and devices in a folder are POSIX things.
        QTest::newRow("pipe") << Make([](const TestFolder &f) { QCOMPARE(::mkfifo(f.file("crc.txt").c_str(), 0644), 0); });
        QTest::newRow("endless device") << Make([](const TestFolder &f) { fs::create_symlink("/dev/zero", f.path() / "crc.txt"); });
#endif
    }

    // What stands in the first section's place: the load stops there, and
    // Save and Revert refuse it and leave it as it was.
    void whatIsNoFileIsRefusedWithoutBlocking()
    {
        QFETCH(std::function<void(const TestFolder &)>, makeInPlace);
        MissionFolder folder;
        writeSampleMission(folder);
        fs::remove(folder.path() / "crc.txt");
        makeInPlace(folder);
        const fs::file_type before = fs::symlink_status(folder.path() / "crc.txt").type();

        BoxAnswerer boxes;
        const auto window = folder.openWindow();
        QCOMPARE(boxes.texts(), QStringList({"File access denied."}));
        QCOMPARE(textOf(window.get(), "CRCtxt"), QString());
        QCOMPARE(textOf(window.get(), "FLGStxt"), QString());

        QTest::keyClicks(editorOf(window.get(), "CRCtxt"), "typed");
        trigger(window.get(), "SaveCRC");
        trigger(window.get(), "RevertCRC");
        QCOMPARE(boxes.texts(), QStringList({"File access denied.", "File access denied.", "File access denied."}));
        QVERIFY(named<QAction>(window.get(), "SaveCRC")->isEnabled());
        QCOMPARE(fs::symlink_status(folder.path() / "crc.txt").type(), before);
        QCOMPARE(folder.listing(), "SECTOR.txt crc.txt flgs.txt func.txt start.txt ");
    }

    void bigAndBinarySectionsComeBack_data()
    {
        QTest::addColumn<std::string>("file");
        QTest::addColumn<std::string>("saved");
        const std::string big = bigSection(50 * 1000 * 1000);
        QTest::newRow("50 MB") << big << big;
        // Only what the format itself consumes changes: line ends become
        // CR LF, and the first SUB ends the text.
        const std::string binary = randomBytesWithSub(1 << 20);
        QTest::newRow("random bytes")
            << binary << quellmark::writeSectionLines(quellmark::readSectionLines(binary));
    }

    void bigAndBinarySectionsComeBack()
    {
        QFETCH(std::string, file);
        QFETCH(std::string, saved);
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("start.txt", file);
        BoxAnswerer boxes;
        const auto window = folder.openWindow();
        changeKeepingText(window.get(), "STARTtxt");
        trigger(window.get(), "savestart");
        QVERIFY(boxes.boxes.isEmpty());
        // Not QCOMPARE: a difference would print all 50 MB.
        QVERIFY(folder.read("start.txt") == saved);
        QCOMPARE(enabledCommands(window.get()), QStringList({"revartall", "saveall"}));
    }

    // A section file may be a link to a file elsewhere: the load reads it,
    // the save writes through it and the link stays. A dangling link loads
    // as a missing file, and the save creates the file it points to.
    void linksAreFollowed()
    {
        MissionFolder folder;
        TestFolder elsewhere;
        writeSampleMission(folder);
        elsewhere.write("real.txt", "R1\r\n");
        fs::remove(folder.path() / "flgs.txt");
        fs::remove(folder.path() / "SECTOR.txt");
        std::error_code linkError;
        fs::create_symlink(elsewhere.path() / "real.txt", folder.path() / "flgs.txt", linkError);
        if (linkError)
            QSKIP(qPrintable("Links cannot be made here: " + QString::fromStdString(linkError.message())));
        fs::create_symlink(elsewhere.path() / "later.txt", folder.path() / "SECTOR.txt");

        BoxAnswerer boxes;
        const auto window = folder.openWindow();
        QCOMPARE(boxes.texts(), QStringList({"File not found."}));
        QCOMPARE(textOf(window.get(), "FLGStxt"), QStringLiteral("R1\u2029"));
        QTest::keyClicks(editorOf(window.get(), "FLGStxt"), "f");
        QTest::keyClicks(editorOf(window.get(), "SECTORtxt"), "s");
        trigger(window.get(), "saveall");
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(elsewhere.read("real.txt"), "fR1\r\n");
        QCOMPARE(elsewhere.read("later.txt"), "s\r\n");
        QVERIFY(fs::is_symlink(folder.path() / "flgs.txt"));
        QVERIFY(fs::is_symlink(folder.path() / "SECTOR.txt"));
        QCOMPARE(folder.listing(), "SECTOR.txt crc.txt flgs.txt func.txt start.txt ");
        QCOMPARE(elsewhere.listing(), "later.txt real.txt ");
    }

    void oddWorkingFolders_data()
    {
        QTest::addColumn<QString>("subfolder");
#ifdef Q_OS_WIN
        // Windows drops the trailing blanks of a name and forbids < > : " / \ | ? * in it.
        QTest::newRow("blanks") << QStringLiteral(" mission  with blanks");
        QTest::newRow("shell metacharacters")
            << QStringLiteral("$(touch made) `touch made`; & ^ ' ! # %PATH% ~ (made) =,");
#else
        QTest::newRow("blanks") << QStringLiteral(" mission  with blanks ");
        QTest::newRow("shell metacharacters")
            << QStringLiteral("$(touch made) `touch made`; & | > < * ? ' \" \\ ! # %PATH% ~");
#endif
        QTest::newRow("non-ASCII letters") << QStringLiteral("Missionen \u00c4\u00df\u00f8 \u0416 \u65e5\u672c");
        QString deep;
        while (deep.size() < 300)
            deep += QStringLiteral("a folder deeper than the last/");
        QTest::newRow("more than 260 characters") << deep;
    }

    // The mission's folder is the working folder, whatever its path holds.
    void oddWorkingFolders()
    {
        QFETCH(QString, subfolder);
#ifdef Q_OS_WIN
        if (subfolder.size() >= 260)
            QSKIP("The current folder of a Windows program is at most 260 characters long");
#endif
        TestFolder base;
        const fs::path path = base.path() / fs::path(subfolder.toStdU16String());
        fs::create_directories(path);
        for (const auto &section : {"crc.txt", "flgs.txt", "func.txt", "start.txt", "SECTOR.txt"})
            std::ofstream(path / section, std::ios::binary) << section << "\r\n";

        BoxAnswerer boxes;
        const auto previous = fs::current_path();
        fs::current_path(path);
        const auto window = std::make_unique<TForm1>();
        fs::current_path(previous);
        QCOMPARE(textOf(window.get(), "SECTORtxt"), QStringLiteral("SECTOR.txt\u2029"));
        for (const char *editor : {"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt", "SECTORtxt"})
            QTest::keyClicks(editorOf(window.get(), editor), "new ");
        trigger(window.get(), "saveall");
        trigger(window.get(), "revartall");
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("new crc.txt\u2029"));
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(enabledCommands(window.get()), QStringList());
        std::ifstream saved(path / "SECTOR.txt", std::ios::binary);
        QCOMPARE(std::string(std::istreambuf_iterator<char>(saved), {}), "new SECTOR.txt\r\n");
        QCOMPARE(fs::exists(base.path() / "made") || fs::exists(path / "made") || fs::exists("made"), false);
    }

    void changedBehindTheProgramsBack_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("editorAfter");
        QTest::addColumn<std::string>("fileAfter");
        QTest::addColumn<bool>("stillChanged");
        // Save asks before it writes the editor over what another program
        // wrote, and writes a deleted file again; Revert takes the file as it
        // is now, and leaves the text as it was when there is none.
        const QStringList overwrite{kOverwriteQuestion};
        QTest::newRow("changed, then Save") << false << "SaveFUNC" << overwrite << QStringLiteral("typedU1\u2029")
                                            << std::string("typedU1\r\n") << false;
        QTest::newRow("changed, then Revert") << false << "RevertFUNC" << QStringList() << QStringLiteral("other\u2029")
                                              << std::string("other\r\n") << false;
        QTest::newRow("deleted, then Save") << true << "SaveFUNC" << QStringList() << QStringLiteral("typedU1\u2029")
                                            << std::string("typedU1\r\n") << false;
        QTest::newRow("deleted, then Revert") << true << "RevertFUNC" << QStringList({"File not found."})
                                              << QStringLiteral("typedU1\u2029") << std::string() << true;
    }

    void changedBehindTheProgramsBack()
    {
        QFETCH(bool, deleted);
        QFETCH(QString, command);
        QFETCH(QStringList, shown);
        QFETCH(QString, editorAfter);
        QFETCH(std::string, fileAfter);
        QFETCH(bool, stillChanged);
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        QTest::keyClicks(editorOf(window.get(), "FUNCtxt"), "typed");
        if (deleted)
            fs::remove(folder.path() / "func.txt");
        else
            folder.write("func.txt", "other\r\n");

        BoxAnswerer boxes(shown.contains(kOverwriteQuestion) ? std::deque{QMessageBox::Save}
                                                             : std::deque<QMessageBox::StandardButton>{});
        trigger(window.get(), command.toLatin1().constData());
        QCOMPARE(boxes.texts(), shown);
        QCOMPARE(textOf(window.get(), "FUNCtxt"), editorAfter);
        QCOMPARE(folder.read("func.txt"), fileAfter);
        QCOMPARE(named<QAction>(window.get(), "SaveFUNC")->isEnabled(), stillChanged);
    }

    void pastedText_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<std::string>("saved");
        const QString refused = QStringLiteral("SECTOR was not saved: line %1, column %2 holds the character "
                                               "\u201c%3\u201d (U+%4), which a section file cannot store.");
        const std::string unchanged = "X1\r\n";
        QTest::newRow("arrow") << QStringLiteral("go \u2192 north") << refused.arg("2", "4", "\u2192", "2192")
                               << unchanged;
        QTest::newRow("emoji") << QStringLiteral("\U0001F600") << refused.arg("2", "1", "\U0001F600", "1F600")
                               << unchanged;
        QTest::newRow("Chinese") << QStringLiteral("ok\n\u4e2d") << refused.arg("3", "1", "\u4e2d", "4E2D")
                                 << unchanged;
        QTest::newRow("C1 control") << QStringLiteral("\u0080") << refused.arg("2", "1", "\u0080", "0080") << unchanged;
        // A line separator breaks the line on screen, not its number.
        QTest::newRow("after a line separator")
            << QStringLiteral("a\u2028b\u2192") << refused.arg("2", "4", "\u2192", "2192") << unchanged;
        QTest::newRow("Windows lines and controls")
            << QStringLiteral("a\r\nb\u0001\u20ac\u2028c") << QString() << std::string("X1\r\na\r\nb\x01\x80\r\nc\r\n");
    }

    // Pasted text is saved as the editor splits it into lines; a character
    // the format can't hold stops the save with a message naming the
    // section, the line, the column and the character, and nothing is
    // written. The caret waits on the character.
    void pastedText()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, refusal);
        QFETCH(std::string, saved);
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        QPlainTextEdit *editor = editorOf(window.get(), "SECTORtxt");
        editor->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(pasted);
        editor->paste();

        BoxAnswerer boxes;
        trigger(window.get(), "savesector");
        QCOMPARE(boxes.texts(), refusal.isEmpty() ? QStringList() : QStringList({refusal}));
        if (!refusal.isEmpty()) {
            const QString character = refusal.section(u'\u201c', 1).section(u'\u201d', 0, 0);
            QCOMPARE(editor->document()->toRawText().mid(editor->textCursor().position(), character.size()), character);
        }
        QCOMPARE(folder.read("SECTOR.txt"), saved);
        QCOMPARE(named<QAction>(window.get(), "savesector")->isEnabled(), !refusal.isEmpty());
        QCOMPARE(folder.listing(), "SECTOR.txt crc.txt flgs.txt func.txt start.txt ");
    }
};

QTEST_MAIN(HostileInputsTest)
#include "hostile_inputs_window_test.moc"

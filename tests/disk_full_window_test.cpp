// A Save that fills the disk, for real, through the real window: on a small
// tmpfs in a mount namespace of the test's own.

#include <QTest>
#include <QTextDocument>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix_fixtures.h"
#include "window_fixtures.h"

namespace {

const QString kTitle = QStringLiteral("Quellmark for Vellarion mission compiler");
// 100 KB of new text: more than the disk has left beside the ballast.
constexpr int kNewLines = 1000;

bool writeProcFile(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

// Mounting needs root. A user without it becomes root of a user namespace of
// its own where the system allows one; either way the mounts live in a
// mount namespace that ends with the test, so none is left behind. Must run
// while the process has a single thread. Returns why not, or nothing.
QString enterPrivateMountNamespace()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("not root, and no user namespace allowed (%1)").arg(std::strerror(errno));
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return QStringLiteral("the user namespace could not map the user");
        }
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return QStringLiteral("no mount namespace allowed (%1)").arg(std::strerror(errno));
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts could not be made private (%1)").arg(std::strerror(errno));
    return {};
}

} // namespace

class DiskFullTest : public QObject
{
    Q_OBJECT

public:
    explicit DiskFullTest(QString whyNoMounts)
        : m_whyNoMounts(std::move(whyNoMounts))
    {
    }

private slots:
    void initTestCase() { QApplication::setApplicationName(kTitle); }

    void aSaveThatFillsTheDiskKeepsEverythingAndWorksOnceThereIsRoom()
    {
        if (!m_whyNoMounts.isEmpty())
            QSKIP(qPrintable("disk-full case not run: " + m_whyNoMounts));
        MissionFolder folder;
        SmallTmpfs disk(folder.utf8(), "256k");
        if (!disk.mounted())
            QSKIP("disk-full case not run: mounting a tmpfs is not allowed here");
        folder.write("crc.txt", "old\r\n");
        folder.write("flgs.txt", "F1\r\n");
        folder.write("func.txt", "U1\r\n");
        folder.write("start.txt", "S1\r\n");
        folder.write("SECTOR.txt", "X1\r\n");
        folder.write("ballast", std::string(200 * 1024, 'b'));

        BoxAnswerer boxes;
        const auto window = folder.openWindow();
        QPlainTextEdit *editor = editorOf(window.get(), "CRCtxt");
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(QString(99, QLatin1Char('n')).append(QChar::ParagraphSeparator).repeated(kNewLines));
        const QString typed = editor->document()->toRawText();

        trigger(window.get(), "SaveCRC");
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("I/O error %1.").arg(ENOSPC)}));
        QCOMPARE(folder.read("crc.txt"), "old\r\n");
        QCOMPARE(editor->document()->toRawText(), typed);
        QCOMPARE(enabledCommands(window.get()), QStringList({"RevertCRC", "revartall", "SaveCRC", "saveall"}));
        QCOMPARE(folder.listing(), "SECTOR.txt ballast crc.txt flgs.txt func.txt start.txt ");

        std::filesystem::remove(folder.path() / "ballast");
        trigger(window.get(), "SaveCRC");
        QCOMPARE(boxes.boxes.size(), 1);
        std::string saved = "old\r\n";
        for (int line = 0; line < kNewLines; ++line)
            saved += std::string(99, 'n') + "\r\n";
        QCOMPARE(folder.read("crc.txt"), saved);
        QCOMPARE(enabledCommands(window.get()), QStringList({"revartall", "saveall"}));
    }

private:
    QString m_whyNoMounts;
};

int main(int argc, char *argv[])
{
    // Before the application starts any thread.
    const QString whyNoMounts = enterPrivateMountNamespace();
    QApplication application(argc, argv);
    DiskFullTest test(whyNoMounts);
    return QTest::qExec(&test, argc, argv);
}

#include "disk_full_window_test.moc"

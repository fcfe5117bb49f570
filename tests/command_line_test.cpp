#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include "command_line.h"
#include "test_folder.h"

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(oddFolder()));
        QVERIFY(QFile(oddFolder() + "/crc.txt").open(QIODevice::WriteOnly));
    }

    void folderArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("refusal");
        const QString odd = oddFolder();
        const QString file = odd + QStringLiteral("/crc.txt");
        QTest::newRow("none") << QStringList() << QString() << QString();
        QTest::newRow("blanks and non-ASCII letters") << QStringList{odd} << odd << QString();
        QTest::newRow("a file") << QStringList{file} << QString() << file + " is not a folder";
        QTest::newRow("nothing there") << QStringList{odd + "/gone"} << QString() << odd + "/gone is not a folder";
        QTest::newRow("a separator at the end") << QStringList{odd + "/"} << odd + "/" << QString();
        // What Windows makes of "%V" for a folder whose path ends in a
        // backslash; elsewhere the quote is part of the name.
        const bool backslashes = QDir::separator() == u'\\';
        QTest::newRow("a quote at the end") << QStringList{odd + "\""} << (backslashes ? odd + "/" : QString())
                                            << (backslashes ? QString() : odd + "\" is not a folder");
        if (backslashes) {
            QTest::newRow("a drive's root, quoted") << QStringList{QDir::rootPath().chopped(1) + "\""}
                                                    << QDir::rootPath() << QString();
        }
        QTest::newRow("a quote after a file") << QStringList{file + "\""} << QString()
                                              << file + "\" is not a folder";
        QTest::newRow("two folders") << QStringList{odd, odd} << QString()
                                     << "one mission folder at most, not 2 arguments";
    }

    void folderArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(QString, refusal);
        const CommandLine parsed = parseCommandLine(arguments);
        QCOMPARE(parsed.missionFolder, folder);
        QCOMPARE(parsed.refusal, refusal);
    }

    // The program itself: a refused command line ends it at once, with a
    // message on standard error and exit code 2, before any window.
    void refusedCommandLineEndsTheProgram()
    {
        QProcess program;
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/" QUELLMARK_PROGRAM_FILE),
                      {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("no such folder")});
        QVERIFY(program.waitForFinished(60000));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(program.errorString()));
        QCOMPARE(program.exitCode(), 2);
        // Qt may have warned before.
        const QString errors = QString::fromUtf8(program.readAllStandardError()).replace("\r\n", "\n");
        QVERIFY2(errors.endsWith("quellmark: no such folder is not a folder\nusage: quellmark [FOLDER]\n"),
                 qPrintable(errors));
    }

private:
    QString oddFolder() const
    {
        return QString::fromStdString(m_base.utf8()) + QStringLiteral("/ Mission  \u00c4\u00df \u65e5\u672c");
    }

    TestFolder m_base;
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"

#include "about.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

bool showActive(TAboutBox &box)
{
    box.show();
    return QTest::qWaitForWindowActive(&box);
}

} // namespace

class AboutTest : public QObject
{
    Q_OBJECT

private slots:
    void hasTheFixedSize();
    void keys_data();
    void keys();
    void closeBoxCloses();
    void firstShowingIsCentredOnTheScreen();
    void laterShowingsKeepWhereTheBoxWasLeft();
};

void AboutTest::hasTheFixedSize()
{
    TAboutBox box;
    QCOMPARE(box.size(), QSize(412, 262));
    QCOMPARE(box.minimumSize(), box.size());
    QCOMPARE(box.maximumSize(), box.size());
}

void AboutTest::keys_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Return") << Qt::Key_Return << true;
    QTest::newRow("keypad Enter") << Qt::Key_Enter << true;
    QTest::newRow("Space on OK") << Qt::Key_Space << true;
    QTest::newRow("Esc") << Qt::Key_Escape << false;
}

void AboutTest::keys()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, closes);

    TAboutBox box;
    QSignalSpy accepted(&box, &QDialog::accepted);
    QVERIFY(showActive(box));
    auto *ok = box.findChild<QPushButton *>("OKButton");
    QCOMPARE(QApplication::focusWidget(), ok);

    QTest::keyClick(ok, key);

    QCOMPARE(box.isVisible(), !closes);
    QCOMPARE(accepted.count(), closes ? 1 : 0);
}

void AboutTest::closeBoxCloses()
{
    TAboutBox box;
    QVERIFY(showActive(box));

    QVERIFY(box.close());
    QVERIFY(!box.isVisible());
}

void AboutTest::firstShowingIsCentredOnTheScreen()
{
    // A main window off the screen's centre, which QDialog would centre on.
    QWidget mainWindow;
    mainWindow.setGeometry(10, 40, 200, 100);
    mainWindow.show();
    TAboutBox box(&mainWindow);

    QVERIFY(showActive(box));

    QRect expected(QPoint(), box.frameGeometry().size());
    expected.moveCenter(box.screen()->availableGeometry().center());
    QCOMPARE(box.frameGeometry(), expected);
}

void AboutTest::laterShowingsKeepWhereTheBoxWasLeft()
{
    QWidget mainWindow;
    mainWindow.show();
    TAboutBox box(&mainWindow);
    QVERIFY(showActive(box));
    const QPoint centred = box.pos();

    box.accept();
    QVERIFY(showActive(box));
    QCOMPARE(box.pos(), centred);

    // Dragged by the user: the window system moves the window, not our code.
    const QPoint dragged = centred + QPoint(-37, 23);
    box.windowHandle()->setFramePosition(dragged);
    QTRY_COMPARE(box.pos(), dragged);
    box.close();
    QVERIFY(showActive(box));
    QCOMPARE(box.pos(), dragged);
}

QTEST_MAIN(AboutTest)
#include "about_test.moc"

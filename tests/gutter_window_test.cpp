#include <QTest>
#include <QTextCursor>

#include <memory>
#include <optional>

#include "section_editor.h"
#include "window_fixtures.h"

using namespace quellmark;

namespace {

// Counts the frames a widget paints.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// The line numbers beside a section's text: painted again whenever they
// move, and left as they are by typing within a line, which costs every
// keystroke.
class GutterWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void paintedAgainWhenTheNumbersMove_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("painted");
        QTest::newRow("a character typed") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
        QTest::newRow("a line broken in two") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("two lines joined") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << true;
        QTest::newRow("larger text") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << true;
    }

    void paintedAgainWhenTheNumbersMove()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, painted);
        MissionFolder mission;
        writeMissionSources(mission);
        const std::unique_ptr<TForm1> window = mission.openWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *crc = static_cast<SectionEditor *>(editorOf(window.get(), "CRCtxt"));
        // The first edit marks the section not saved, which the whole window shows.
        crc->goToLine(10);
        QTest::keyClick(crc, Qt::Key_Y);
        crc->goToLine(3);
        QWidget *gutter = crc->childAt(crc->contentsRect().topLeft() + QPoint(2, 2));
        QVERIFY(gutter && gutter != crc->viewport());
        QTest::qWait(50);

        const PaintCount count(gutter);
        QTest::keyClick(crc, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::qWait(50);
        QCOMPARE(count.paints > 0, painted);
    }
};

QTEST_MAIN(GutterWindowTest)
#include "gutter_window_test.moc"

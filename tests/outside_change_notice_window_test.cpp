#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>

#include <filesystem>

#include "window_fixtures.h"

namespace {

// Longer than any change takes to show.
constexpr int kShowsWithinMs = 5000;

QFrame *shownNotice(QObject *window)
{
    for (QFrame *notice : window->findChildren<QFrame *>(QStringLiteral("outsideChangeNotice"))) {
        if (!notice->isHidden())
            return notice;
    }
    return nullptr;
}

QRect inWindow(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Nothing lies over the widget's corners.
bool uncovered(const QWidget *widget, const QWidget *window)
{
    const QRect inner = inWindow(widget, window).adjusted(1, 1, -1, -1);
    for (const QPoint corner : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
        const QWidget *top = window->childAt(corner);
        if (top != widget && !widget->isAncestorOf(top))
            return false;
    }
    return true;
}

// The notice's words and buttons are whole, and the editor's first line
// shows below it.
void verifyInSight(QWidget *window, QFrame *notice, QPlainTextEdit *editor)
{
    const QRect windowRect = window->rect();
    const QRect noticeRect = inWindow(notice, window);
    const QList<QPushButton *> buttons = notice->findChildren<QPushButton *>();
    int shownButtons = 0;
    for (const QPushButton *button : buttons) {
        if (button->isHidden())
            continue;
        ++shownButtons;
        const QRect place = inWindow(button, window);
        QVERIFY2(noticeRect.contains(place) && windowRect.contains(place), qPrintable(button->text()));
        QVERIFY2(uncovered(button, window), qPrintable(button->text()));
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
    QVERIFY(shownButtons > 0);

    const auto *label = notice->findChild<QLabel *>();
    QVERIFY(noticeRect.contains(inWindow(label, window)));
    QVERIFY(uncovered(label, window));
    const QRect words = label->contentsRect();
    QVERIFY2(words.contains(label->fontMetrics().boundingRect(words, Qt::TextWordWrap, label->text())),
             qPrintable(label->text()));

    QVERIFY(editor->isVisible());
    const QRect firstLine = editor->cursorRect(QTextCursor(editor->document()));
    QVERIFY(editor->viewport()->rect().contains(firstLine));
    QVERIFY(editor->viewport()->mapTo(window, firstLine.topLeft()).y() > noticeRect.bottom());
}

} // namespace

class OutsideChangeNoticeWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_mission = std::make_unique<MissionFolder>();
        writeMissionSources(*m_mission);
        m_window = m_mission->openWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The program's first size, 544 x 375 with the window's frame.
        m_firstSize = QSize(544, 375) - (m_window->frameGeometry().size() - m_window->size());
        m_window->resize(m_firstSize);
        QTRY_COMPARE(m_window->frameGeometry().size(), QSize(544, 375));
    }

    void cleanup()
    {
        m_window.reset();
        m_mission.reset();
    }

    void sectionNoticeKeepsItsWordsButtonsAndTheFirstLineInSight()
    {
        QPlainTextEdit *crc = editorOf(m_window.get(), "CRCtxt");
        const QRect place = crc->geometry();
        QTextCursor(crc->document()).insertText(QStringLiteral("edit "));
        m_mission->write("crc.txt", "changed outside\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(shownNotice(m_window.get()), kShowsWithinMs);
        QFrame *notice = shownNotice(m_window.get());
        QCOMPARE(notice->parentWidget(), crc);
        QCOMPARE(crc->geometry(), place);
        verifyInSight(m_window.get(), notice, crc);
        if (QTest::currentTestFailed())
            return;

        for (const QSize size : {QSize(900, 640), QSize(620, 375), m_firstSize}) {
            m_window->resize(size);
            QTRY_COMPARE(m_window->size(), size);
            verifyInSight(m_window.get(), notice, crc);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(crc->geometry(), place);

        for (QPushButton *button : notice->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Keep my edits"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY(notice->isHidden());
        QCOMPARE(crc->viewport()->y(), crc->frameWidth());
    }

    void folderNoticeLeavesTheFirstLineOfEveryPageInSight()
    {
        auto *pages = named<QTabWidget>(m_window.get(), "PageControl1");
        const std::filesystem::path moved = m_mission->path().string() + "-moved";
        std::filesystem::rename(m_mission->path(), moved);
        const auto moveBack = qScopeGuard([&] {
            if (std::filesystem::exists(moved))
                std::filesystem::rename(moved, m_mission->path());
        });
        QTRY_VERIFY_WITH_TIMEOUT(shownNotice(m_window.get()), kShowsWithinMs);
        QFrame *notice = shownNotice(m_window.get());
        for (const QSize size : {QSize(900, 640), m_firstSize}) {
            m_window->resize(size);
            QTRY_COMPARE(m_window->size(), size);
            for (const char *name : {"CRCtxt", "SECTORtxt"}) {
                QPlainTextEdit *editor = editorOf(m_window.get(), name);
                pages->setCurrentWidget(editor->parentWidget());
                verifyInSight(m_window.get(), notice, editor);
                if (QTest::currentTestFailed())
                    return;
            }
        }

        std::filesystem::rename(moved, m_mission->path());
        QTRY_VERIFY_WITH_TIMEOUT(notice->isHidden(), kShowsWithinMs);
        QPlainTextEdit *sector = editorOf(m_window.get(), "SECTORtxt");
        QCOMPARE(sector->viewport()->y(), sector->frameWidth());
    }

private:
    std::unique_ptr<MissionFolder> m_mission;
    std::unique_ptr<TForm1> m_window;
    QSize m_firstSize;
};

QTEST_MAIN(OutsideChangeNoticeWindowTest)
#include "outside_change_notice_window_test.moc"

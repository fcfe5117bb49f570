// The window's keys beside its menus, the editors' zoom, and the list of
// every key in Help > Keyboard Shortcuts.

#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include "command_chords.h"
#include "editor_zoom.h"
#include "find_dialog.h"
#include "section_editor.h"
#include "shortcuts_window.h"
#include "user_settings.h"
#include "window_fixtures.h"

namespace fs = std::filesystem;
using quellmark::altGrArrivesAsCtrlAlt;
using quellmark::EditorZoom;
using quellmark::UserSettings;

namespace {

const char *const kEditors[] = {"CRCtxt", "FLGStxt", "FUNCtxt", "STARTtxt", "SECTORtxt"};

// The pixel size of the editors' text, when all five agree.
int editorPixelSize(QObject *window)
{
    const int size = editorOf(window, kEditors[0])->font().pixelSize();
    for (const char *editor : kEditors) {
        if (editorOf(window, editor)->font().pixelSize() != size)
            return -1;
    }
    return size;
}

void turnWheel(QWidget *widget, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

} // namespace

class KeyboardWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Quellmark")); }

    void init()
    {
        UserSettings().clear();
        m_mission.emplace();
        writeSampleMission(*m_mission);
        m_window = m_mission->openWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_mission.reset();
    }

    // Ctrl+S is the Save item of the section on screen: it saves that one
    // only, does nothing when the item is disabled, and says what the item
    // says when the section cannot be written.
    void ctrlSSavesTheSectionOnScreen()
    {
        BoxAnswerer boxes;
        QTest::keyClicks(editorOf(m_window.get(), "CRCtxt"), "c");
        trigger(m_window.get(), "FLGS1");
        QTest::keyClicks(editorOf(m_window.get(), "FLGStxt"), "f");
        press(Qt::CTRL | Qt::Key_S);
        QCOMPARE(m_mission->read("flgs.txt"), "fF1\r\n");
        QCOMPARE(m_mission->read("crc.txt"), "C1\r\nC2\r\n");
        QCOMPARE(enabledCommands(m_window.get()), QStringList({"RevertCRC", "revartall", "SaveCRC", "saveall"}));

        trigger(m_window.get(), "FUNC1");
        m_mission->write("func.txt", "written elsewhere\r\n");
        press(Qt::CTRL | Qt::Key_S);
        QCOMPARE(m_mission->read("func.txt"), "written elsewhere\r\n");

        trigger(m_window.get(), "SECTOR1");
        QPlainTextEdit *sector = editorOf(m_window.get(), "SECTORtxt");
        sector->moveCursor(QTextCursor::End);
        sector->insertPlainText(QStringLiteral("go \u2192 north"));
        press(Qt::CTRL | Qt::Key_S);
        QCOMPARE(boxes.texts(), QStringList({QStringLiteral("SECTOR was not saved: line 2, column 4 holds the "
                                                            "character \u201c\u2192\u201d (U+2192), which a section "
                                                            "file cannot store.")}));
        QCOMPARE(m_mission->read("SECTOR.txt"), "X1\r\n");
    }

    void otherKeysDoTheirItemsWork()
    {
        BoxAnswerer boxes({QMessageBox::Cancel});
        QTest::keyClicks(editorOf(m_window.get(), "CRCtxt"), "c");
        QTest::keyClicks(editorOf(m_window.get(), "STARTtxt"), "s");
        // Compile asks about the unsaved edits, as the item does.
        press(Qt::Key_F9);
        QCOMPARE(boxes.texts(), QStringList({"All files must be saved before compilation for the changes to take "
                                             "effect.  Continue anyway ?"}));
        QVERIFY(!m_window->findChild<QFileDialog *>());

        press(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        QCOMPARE(m_mission->read("crc.txt"), "cC1\r\nC2\r\n");
        QCOMPARE(m_mission->read("start.txt"), "sS1\r\n");
        QCOMPARE(enabledCommands(m_window.get()), QStringList());

        // Round, as Ctrl+Tab turns them.
        auto *pages = named<QTabWidget>(m_window.get(), "PageControl1");
        QList<int> shown;
        for (const QKeyCombination key : {Qt::CTRL | Qt::Key_PageUp, Qt::CTRL | Qt::Key_PageDown,
                                          Qt::CTRL | Qt::Key_PageDown, Qt::CTRL | Qt::Key_PageDown}) {
            press(key);
            shown << pages->currentIndex();
        }
        QCOMPARE(shown, QList<int>({4, 0, 1, 2}));

        // Replace on every system, whether or not it binds a key of its own.
        QVERIFY(!m_window->findChild<FindDialog *>());
        press(Qt::CTRL | Qt::Key_H);
        auto *find = m_window->findChild<FindDialog *>();
        QVERIFY(find);
        QVERIFY(find->isVisible());
    }

    // A key pressed with Ctrl, Alt or Meta is a command, and types nothing
    // even where no command has it. AltGr types its layout's characters as
    // each system reports it: Windows as Ctrl+Alt, X11 as the group switch,
    // Wayland with no modifier. Ctrl with the keypad's Plus and Minus zooms.
    void chordsNeverType_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pixelSize");
        const int unchanged = EditorZoom::kDesignedPixelSize;
        const auto row = [](const char *name, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text,
                            const QString &typed, int pixelSize) {
            QTest::newRow(name) << key << modifiers << text << typed << pixelSize;
        };
        row("Alt+F", Qt::Key_F, Qt::AltModifier, "f", "", unchanged);
        row("Alt+Shift+F", Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier, "F", "", unchanged);
        row("Alt+1", Qt::Key_1, Qt::AltModifier, "1", "", unchanged);
        row("Alt+Space", Qt::Key_Space, Qt::AltModifier, " ", "", unchanged);
        row("Meta+E", Qt::Key_E, Qt::MetaModifier, "e", "", unchanged);
        row("Ctrl+Meta+E", Qt::Key_E, Qt::ControlModifier | Qt::MetaModifier, "e", "", unchanged);
        row("Alt+keypad 5", Qt::Key_5, Qt::AltModifier | Qt::KeypadModifier, "5", "", unchanged);
        row("Ctrl+keypad 5", Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, "5", "", unchanged);
        row("Ctrl+keypad Plus", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "+", "", 14);
        row("Ctrl+keypad Minus", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "-", "", 12);
        row("keypad Plus", Qt::Key_Plus, Qt::KeypadModifier, "+", "+", unchanged);
        row("Ctrl+Shift+Return", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, "\r", "", unchanged);
        row("Alt+Shift+Return", Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier, "\r", "", unchanged);
        row("Ctrl+Shift+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier,
            "\r", "", unchanged);
        // Ctrl+Alt is AltGr only where the system sends AltGr so.
        const auto altGr = [](const QString &text) { return altGrArrivesAsCtrlAlt() ? text : QString(); };
        row("Ctrl+Alt+Q (AltGr on Windows)", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", altGr("@"),
            unchanged);
        row("Ctrl+Alt+E (AltGr on Windows)", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "\u20ac",
            altGr("\u20ac"), unchanged);
        row("Ctrl+Alt+Shift+Q (AltGr on Windows)", Qt::Key_Q,
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "\u03a9", altGr("\u03a9"), unchanged);
        row("Ctrl+Alt+1", Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, "1", altGr("1"), unchanged);
        row("AltGr+7 on X11", Qt::Key_7, Qt::GroupSwitchModifier, "{", "{", unchanged);
        row("AltGr+Shift+7 on X11", Qt::Key_7, Qt::GroupSwitchModifier | Qt::ShiftModifier, "\u215e", "\u215e",
            unchanged);
        row("AltGr+8 on Wayland", Qt::Key_8, Qt::NoModifier, "[", "[", unchanged);
    }

    void chordsNeverType()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(int, pixelSize);
        QPlainTextEdit *editor = editorOf(m_window.get(), "CRCtxt");
        const QString before = editor->document()->toRawText();
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
        QTest::sendKeyEvent(QTest::Click, editor, key, text, modifiers);
        QCOMPARE(editor->document()->toRawText(), typed + before);
        QCOMPARE(editorPixelSize(m_window.get()), pixelSize);
    }

    // A chord's commands still work, with the text X11 gives Ctrl+A too.
    void chordsKeepTheirCommands()
    {
        QPlainTextEdit *editor = editorOf(m_window.get(), "CRCtxt");
        QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor->textCursor().selectedText(), "C1");
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_A, "\x01", Qt::ControlModifier);
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("C1\u2029C2\u2029"));
        QCOMPARE(editor->document()->toRawText(), QStringLiteral("C1\u2029C2\u2029"));
    }

    // No key does two things, and the menus' items keep theirs.
    void everyKeyIsBoundOnce()
    {
        QStringList keys;
        QList<QAction *> keyed = named<QMenu>(m_window.get(), "Edit1")->actions() + m_window->actions();
        for (const QAction *item : keyed) {
            for (const QKeySequence &key : item->shortcuts()) {
                QVERIFY2(!keys.contains(key.toString()), qPrintable(key.toString()));
                keys << key.toString();
            }
        }
        for (const char *item : {"SaveCRC", "saveall", "Compile", "revartall"})
            QVERIFY(named<QAction>(m_window.get(), item)->shortcuts().isEmpty());
    }

    void zoomGoesInStepsBetweenItsLimitsAndIsKept()
    {
        const QSize windowSize = m_window->size();
        const QSize pagesSize = named<QTabWidget>(m_window.get(), "PageControl1")->size();
        const QFont menuFont = m_window->menuBar()->font();
        auto *editor = named<SectionEditor>(m_window.get(), "CRCtxt");
        const int designedGutter = editor->gutterWidth();
        QCOMPARE(editorPixelSize(m_window.get()), EditorZoom::kDesignedPixelSize);

        QList<int> sizes;
        const auto pressAndNote = [&](QKeyCombination key, int times) {
            for (int i = 0; i < times; ++i) {
                press(key);
                sizes << editorPixelSize(m_window.get());
            }
        };
        pressAndNote(Qt::CTRL | Qt::Key_Plus, 3);
        pressAndNote(Qt::CTRL | Qt::Key_Equal, 1);
        QCOMPARE(sizes, QList<int>({14, 16, 18, 20}));
        QVERIFY(editor->gutterWidth() > designedGutter);
        pressAndNote(Qt::CTRL | Qt::Key_Plus, 30);
        QCOMPARE(sizes.last(), EditorZoom::kLargestPixelSize);
        press(Qt::CTRL | Qt::Key_0);
        QCOMPARE(editorPixelSize(m_window.get()), EditorZoom::kDesignedPixelSize);
        QCOMPARE(editor->gutterWidth(), designedGutter);
        sizes.clear();
        pressAndNote(Qt::CTRL | Qt::Key_Minus, 9);
        QCOMPARE(sizes, QList<int>({12, 11, 10, 9, 8, 7, 6, 6, 6}));

        // The wheel with Ctrl, over the text and over the line numbers; a
        // touchpad's small turns add up to a step.
        press(Qt::CTRL | Qt::Key_0);
        turnWheel(editor->viewport(), 120, Qt::ControlModifier);
        QCOMPARE(editorPixelSize(m_window.get()), 14);
        turnWheel(editor, -240, Qt::ControlModifier);
        QCOMPARE(editorPixelSize(m_window.get()), 12);
        turnWheel(editor->viewport(), 60, Qt::ControlModifier);
        QCOMPARE(editorPixelSize(m_window.get()), 12);
        turnWheel(editor->viewport(), 60, Qt::ControlModifier);
        QCOMPARE(editorPixelSize(m_window.get()), 13);
        turnWheel(editor->viewport(), 120, Qt::NoModifier);
        QCOMPARE(editorPixelSize(m_window.get()), 13);

        QCOMPARE(m_window->size(), windowSize);
        QCOMPARE(named<QTabWidget>(m_window.get(), "PageControl1")->size(), pagesSize);
        QCOMPARE(m_window->menuBar()->font(), menuFont);

        press(Qt::CTRL | Qt::Key_Plus);
        m_window.reset();
        m_window = m_mission->openWindow();
        QCOMPARE(editorPixelSize(m_window.get()), 14);
    }

    void keptSizesOutsideTheStepsAndLimits_data()
    {
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("started");
        QTest::addColumn<int>("larger");
        QTest::addColumn<int>("smaller");
        QTest::newRow("between steps") << 15 << 15 << 16 << 14;
        QTest::newRow("too large") << 200 << 72 << 72 << 64;
        QTest::newRow("too small") << -3 << 6 << 7 << 6;
    }

    void keptSizesOutsideTheStepsAndLimits()
    {
        QFETCH(int, kept);
        QFETCH(int, started);
        QFETCH(int, larger);
        QFETCH(int, smaller);
        UserSettings().setValue("editors/textPixelSize", kept);
        m_window.reset();
        m_window = m_mission->openWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(editorPixelSize(m_window.get()), started);
        press(Qt::CTRL | Qt::Key_Plus);
        QCOMPARE(editorPixelSize(m_window.get()), larger);
        UserSettings().setValue("editors/textPixelSize", kept);
        m_window.reset();
        m_window = m_mission->openWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        press(Qt::CTRL | Qt::Key_Minus);
        QCOMPARE(editorPixelSize(m_window.get()), smaller);
    }

    // The size still changes; that it cannot be kept is said, as is what
    // could not be read at the start.
    void settingsThatCannotBeKeptAreReported()
    {
        const fs::path file = settingsFolder().path() / "Quellmark" / "Quellmark.ini";
        fs::remove(file);
        fs::create_directories(file);
        const auto restore = qScopeGuard([&] { fs::remove_all(file); });
        const QString message = "The settings file " + QDir::toNativeSeparators(QString::fromStdString(TestFolder::toUtf8(file)))
            + " cannot be read or written.";
        BoxAnswerer boxes;
        m_window.reset();
        m_window = m_mission->openWindow();
        m_window->show();
        QCOMPARE(boxes.texts(), QStringList({message}));
        press(Qt::CTRL | Qt::Key_Plus);
        QCOMPARE(editorPixelSize(m_window.get()), 14);
        QCOMPARE(boxes.texts(), QStringList({message, message}));
    }

    // Its other windows are made when first used, this one too.
    void shortcutsWindowListsEveryKey()
    {
        QVERIFY(!m_window->findChild<FindDialog *>());
        QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("CompilerOutputWindow")));
        QVERIFY(!m_window->findChild<ShortcutsWindow *>());
        trigger(m_window.get(), "KeyboardShortcuts");
        auto *shortcuts = m_window->findChild<ShortcutsWindow *>();
        QVERIFY(shortcuts);
        QVERIFY(shortcuts->isVisible());

        const QMap<QString, QString> listed = listedKeys();
        const auto keys = [](QKeySequence::StandardKey key) {
            QStringList texts;
            for (const QKeySequence &sequence : QKeySequence::keyBindings(key))
                texts << sequence.toString(QKeySequence::NativeText);
            return texts.join(", ");
        };
        QCOMPARE(listed.value("Undo"), keys(QKeySequence::Undo));
        QCOMPARE(listed.value("Find"), keys(QKeySequence::Find));
        QCOMPARE(listed.value("Find Next"),
                 QKeySequence::listToString(named<QAction>(m_window.get(), "FindNext")->shortcuts(),
                                            QKeySequence::NativeText)
                     .replace("; ", ", "));
        QCOMPARE(listed.value("Go to Line"), "Ctrl+G");
        QCOMPARE(listed.value("Save Section"), "Ctrl+S");
        QCOMPARE(listed.value("Save All Sections"), "Ctrl+Shift+S");
        QCOMPARE(listed.value("Compile"), "F9");
        QCOMPARE(listed.value("Next Message"), "F4");
        QCOMPARE(listed.value("Previous Message"), "Shift+F4");
        QCOMPARE(listed.value("Next Tab"), "Ctrl+PgDown, Ctrl+Tab");
        QCOMPARE(listed.value("Previous Tab"), "Ctrl+PgUp, Ctrl+Shift+Tab");
        QCOMPARE(listed.value("Larger Text"), "Ctrl++, Ctrl+=, Ctrl+Num++");
        QCOMPARE(listed.value("Smaller Text"), "Ctrl+-, Ctrl+Num+-");
        QVERIFY(listed.value("Replace").split(", ").contains("Ctrl+H"));
        QCOMPARE(listed.value("Text of the Designed Size"), "Ctrl+0");
        for (const char *key : {"Ctrl+Wheel", "Shift+Enter", "Enter, Double-click"})
            QVERIFY2(listed.values().contains(key), key);
        QCOMPARE(listed.value("Next Change (Compare window)"), "F7");
        QCOMPARE(listed.value("Previous Change (Compare window)"), "Shift+F7");
        QCOMPARE(listed.value("Close (Compare window)"), "Esc");

        shortcuts->close();
        trigger(m_window.get(), "KeyboardShortcuts");
        QCOMPARE(m_window->findChildren<ShortcutsWindow *>().size(), 1);
        QVERIFY(shortcuts->isVisible());
    }

    // Beside the usual keys, Qt binds on Linux keys that few keyboards have:
    // Sun's F14, F16, F18 and F20, and may bind Undo, Copy, Paste and Cut
    // keys of their own. They still work, but only the keys a person presses
    // are listed.
    void shortcutsWindowListsTheKeysAPersonPresses_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QList<QKeySequence>>("keys");
        QTest::addColumn<QString>("listed");
        QTest::newRow("Undo") << "Undo" << QList<QKeySequence>({Qt::CTRL | Qt::Key_Z, Qt::Key_F14, Qt::Key_Undo})
                              << "Ctrl+Z";
        QTest::newRow("Cut") << "Cut"
                             << QList<QKeySequence>(
                                    {Qt::CTRL | Qt::Key_X, Qt::SHIFT | Qt::Key_Delete, Qt::Key_F20, Qt::Key_Cut})
                             << "Ctrl+X, Shift+Del";
        QTest::newRow("Copy") << "Copy"
                              << QList<QKeySequence>(
                                     {Qt::CTRL | Qt::Key_Insert, Qt::CTRL | Qt::Key_C, Qt::Key_F16, Qt::Key_Copy})
                              << "Ctrl+Ins, Ctrl+C";
        QTest::newRow("Paste") << "Paste"
                               << QList<QKeySequence>({Qt::CTRL | Qt::SHIFT | Qt::Key_Insert, Qt::CTRL | Qt::Key_V,
                                                       Qt::SHIFT | Qt::Key_Insert, Qt::Key_F18, Qt::Key_Paste})
                               << "Ctrl+Shift+Ins, Ctrl+V, Shift+Ins";
        QTest::newRow("a second key past F12")
            << "Redo" << QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_K, QKeyCombination(Qt::Key_F24)), Qt::CTRL | Qt::Key_Y})
            << "Ctrl+Y";
    }

    void shortcutsWindowListsTheKeysAPersonPresses()
    {
        QFETCH(QString, item);
        QFETCH(QList<QKeySequence>, keys);
        QFETCH(QString, listed);
        named<QAction>(m_window.get(), qPrintable(item))->setShortcuts(keys);
        QCOMPARE(listedKeys().value(item), listed);
    }

private:
    // Help > Keyboard Shortcuts: the keys listed for each command.
    QMap<QString, QString> listedKeys()
    {
        trigger(m_window.get(), "KeyboardShortcuts");
        auto *table = named<QTableWidget>(m_window->findChild<ShortcutsWindow *>(), "ShortcutsTable");
        QMap<QString, QString> listed;
        for (int row = 0; row < table->rowCount(); ++row)
            listed.insert(table->item(row, 1)->text(), table->item(row, 0)->text());
        return listed;
    }

    // A key pressed in the editor on screen, with the window in front: a
    // closed message box leaves the offscreen platform without an active window.
    void press(QKeyCombination key)
    {
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
        auto *pages = named<QTabWidget>(m_window.get(), "PageControl1");
        QTest::keySequence(pages->currentWidget()->findChild<QPlainTextEdit *>(), QKeySequence(key));
    }

    std::optional<MissionFolder> m_mission;
    std::unique_ptr<TForm1> m_window;
};

QTEST_MAIN(KeyboardWindowTest)
#include "keyboard_window_test.moc"

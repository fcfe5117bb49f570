#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>

#include "find_dialog.h"
#include "section_editor.h"
#include "text_search.h"
#include "window_fixtures.h"

using namespace quellmark;

namespace {

QString textOf(QObject *window, const char *editor)
{
    return editorOf(window, editor)->document()->toRawText();
}

SectionEditor *sectionEditorOf(QObject *window, const char *name)
{
    return qobject_cast<SectionEditor *>(editorOf(window, name));
}

QStringList namesIn(const QMenu *menu)
{
    QStringList names;
    for (const QAction *item : menu->actions())
        names << (item->isSeparator() ? QStringLiteral("-") : item->menu() ? item->menu()->objectName() : item->objectName());
    return names;
}

QList<QAction *> allItemsOf(const QMenu *menu)
{
    QList<QAction *> items;
    for (QAction *item : menu->actions()) {
        items << item;
        if (item->menu())
            items << allItemsOf(item->menu());
    }
    return items;
}

// Opens Edit > Find and fills it in.
FindDialog *askToFind(QObject *window, const QString &text, bool allSections = true)
{
    trigger(window, "Find");
    auto *dialog = window->findChild<FindDialog *>();
    named<QLineEdit>(dialog, "findText")->setText(text);
    named<QCheckBox>(dialog, "allSections")->setChecked(allSections);
    return dialog;
}

void click(FindDialog *dialog, const char *button)
{
    named<QPushButton>(dialog, button)->click();
}

QString resultIn(FindDialog *dialog)
{
    return named<QLabel>(dialog, "result")->text();
}

// Where the selection is: the section's tab and the match's start.
QString selectionPlace(QObject *window)
{
    QWidget *sheet = named<QTabWidget>(window, "PageControl1")->currentWidget();
    const QTextCursor selection = sheet->findChild<QPlainTextEdit *>()->textCursor();
    return sheet->objectName() + ':' + QString::number(selection.selectionStart()) + ':' + selection.selectedText();
}

QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString::number(i);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class FindReplaceWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void editMenuSitsBetweenFileAndSelect()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        QStringList titles;
        for (const QAction *menu : window->menuBar()->actions())
            titles << menu->text();
        QCOMPARE(titles, QStringList({"File", "Edit", "Select", "Help"}));

        const auto *edit = named<QMenu>(window.get(), "Edit1");
        QCOMPARE(namesIn(edit), QStringList({"Undo", "Redo", "-", "Cut", "Copy", "Paste", "SelectAll", "-", "Find",
                                             "FindNext", "FindPrevious", "Replace", "-", "GoToLine"}));
        QStringList captions;
        for (const QAction *item : edit->actions())
            captions << item->text();
        QCOMPARE(captions, QStringList({"Undo", "Redo", "", "Cut", "Copy", "Paste", "Select All", "", "Find...",
                                        "Find Next", "Find Previous", "Replace...", "", "Go to Line..."}));
        QCOMPARE(named<QAction>(window.get(), "Undo")->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
        // Ctrl+H on every system, beside the system's own key.
        const QList<QKeySequence> replaceKeys = named<QAction>(window.get(), "Replace")->shortcuts();
        QVERIFY(replaceKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_H)));
        for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Replace))
            QVERIFY2(replaceKeys.contains(key), qPrintable(key.toString()));
        QCOMPARE(named<QAction>(window.get(), "GoToLine")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));

        // The menus that were there keep their items, without keys; File
        // opens with Open Mission Folder and the recent ones.
        QCOMPARE(namesIn(named<QMenu>(window.get(), "File1")),
                 QStringList({"OpenMissionFolder", "RecentMissionFolders", "-", "Revert", "Save", "CompareWithSaved",
                              "LocalHistory", "Compile", "Launch", "Quit"}));
        QCOMPARE(namesIn(named<QMenu>(window.get(), "Select1")),
                 QStringList({"CRC1", "FLGS1", "FUNC1", "START1", "SECTOR1"}));
        QCOMPARE(namesIn(named<QMenu>(window.get(), "help")),
                 QStringList({"howtouse", "helpcode", "CompilerOutput", "KeyboardShortcuts", "About", "Licenses"}));
        for (const char *menu : {"File1", "Select1", "help"}) {
            for (const QAction *item : allItemsOf(named<QMenu>(window.get(), menu)))
                QVERIFY2(item->shortcuts().isEmpty(), qPrintable(item->objectName()));
        }

        // A key bound to two items would do neither.
        QStringList keys;
        for (const QAction *item : allItemsOf(edit)) {
            for (const QKeySequence &key : item->shortcuts()) {
                QVERIFY2(!keys.contains(key.toString()), qPrintable(key.toString()));
                keys << key.toString();
            }
        }
        for (const char *item : {"Undo", "Redo", "Cut", "Copy", "Paste", "SelectAll", "Find", "FindNext",
                                 "FindPrevious", "Replace", "GoToLine"})
            QVERIFY2(!named<QAction>(window.get(), item)->shortcuts().isEmpty(), item);
    }

    void editCommandsActOnTheCurrentSection()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        trigger(window.get(), "FUNC1");
        trigger(window.get(), "SelectAll");
        trigger(window.get(), "Cut");
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QString());
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("C1\u2029C2\u2029"));
        trigger(window.get(), "Undo");
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QStringLiteral("U1\u2029"));
        trigger(window.get(), "Redo");
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QString());
        trigger(window.get(), "Paste");
        trigger(window.get(), "Paste");
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QStringLiteral("U1\u2029U1\u2029"));
    }

    // Undo, Redo, Cut and Copy are enabled as the editor on screen allows:
    // they follow its edits and selection, and the tabs as they turn. Steps
    // are the editors' own: typing, and their slots.
    void editItemsFollowTheEditorOnScreen_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("allowing");
        QTest::addColumn<QString>("forbidding");
        QTest::addColumn<bool>("afterRevert");
        QTest::newRow("Undo") << "Undo" << QStringList({"type"}) << "undo" << true;
        QTest::newRow("Redo") << "Redo" << QStringList({"type", "undo"}) << "type" << false;
        QTest::newRow("Cut") << "Cut" << QStringList({"type", "selectAll"}) << "cut" << false;
        QTest::newRow("Copy") << "Copy" << QStringList({"type", "selectAll"}) << "type" << false;
    }

    void editItemsFollowTheEditorOnScreen()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, allowing);
        QFETCH(QString, forbidding);
        QFETCH(bool, afterRevert);
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        const auto edit = [&](const char *editor, const QStringList &steps) {
            for (const QString &step : steps) {
                if (step == "type")
                    editorOf(window.get(), editor)->insertPlainText(QStringLiteral("x"));
                else
                    QMetaObject::invokeMethod(editorOf(window.get(), editor), qPrintable(step));
            }
        };
        const QAction *action = named<QAction>(window.get(), qPrintable(item));
        QList<bool> enabled{action->isEnabled()};
        edit("CRCtxt", allowing);
        enabled << action->isEnabled();
        trigger(window.get(), "FUNC1");
        enabled << action->isEnabled();
        // The sections not on screen leave the items alone.
        edit("FLGStxt", allowing);
        enabled << action->isEnabled();
        trigger(window.get(), "CRC1");
        enabled << action->isEnabled();
        edit("CRCtxt", {forbidding});
        enabled << action->isEnabled();
        trigger(window.get(), "FLGS1");
        enabled << action->isEnabled();
        // Reverted to an empty file, it has nothing to redo, cut or copy; the
        // Revert itself is a step to undo.
        folder.write("flgs.txt", "");
        trigger(window.get(), "RevertFLGS");
        enabled << action->isEnabled();
        QCOMPARE(enabled, QList<bool>({false, true, false, false, true, false, true, afterRevert}));
    }

    // Sections: CRC "alpha beta", FLGS none, FUNC "beta" twice, START none,
    // SECTOR "beta"; the search starts at the very start of CRC.
    void findGoesOnAndAround_data()
    {
        QTest::addColumn<bool>("allSections");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("visited");
        QTest::newRow("this section, next") << false << "FindNext"
                                            << QStringList({"CRCsheet:6:beta", "CRCsheet:6:beta"});
        QTest::newRow("this section, previous") << false << "FindPrevious"
                                                << QStringList({"CRCsheet:6:beta", "CRCsheet:6:beta"});
        QTest::newRow("all sections, next")
            << true << "FindNext"
            << QStringList({"CRCsheet:6:beta", "FUNCsheet:0:beta", "FUNCsheet:10:Beta", "SECTORSheet:2:beta",
                            "CRCsheet:6:beta"});
        QTest::newRow("all sections, previous")
            << true << "FindPrevious"
            << QStringList({"SECTORSheet:2:beta", "FUNCsheet:10:Beta", "FUNCsheet:0:beta", "CRCsheet:6:beta",
                            "SECTORSheet:2:beta"});
    }

    void findGoesOnAndAround()
    {
        QFETCH(bool, allSections);
        QFETCH(QString, item);
        QFETCH(QStringList, visited);
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("crc.txt", "alpha beta\r\n");
        folder.write("flgs.txt", "bet\r\n");
        folder.write("func.txt", "beta\r\nnext Beta\r\n");
        folder.write("SECTOR.txt", "x beta\r\n");
        const auto window = folder.openWindow();
        askToFind(window.get(), "beta", allSections);
        QStringList places;
        for (qsizetype i = 0; i < visited.size(); ++i) {
            trigger(window.get(), qPrintable(item));
            places << selectionPlace(window.get());
        }
        QCOMPARE(places, visited);
        // Finding changes no section.
        QCOMPARE(enabledCommands(window.get()), QStringList());
    }

    // The dialog, put over the match that Find Next is about to select,
    // moves up or down out of its way, to where the screen has room.
    void findMovesItsDialogClearOfTheMatch_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("windowAtScreenFoot");
        QTest::addColumn<bool>("above");
        QTest::newRow("room below only") << 2 << false << false;
        QTest::newRow("room above only") << 15 << true << true;
    }

    void findMovesItsDialogClearOfTheMatch()
    {
        QFETCH(int, line);
        QFETCH(bool, windowAtScreenFoot);
        QFETCH(bool, above);
        MissionFolder folder;
        writeMissionSources(folder);
        const auto window = folder.openWindow();
        const QRect screen = window->screen()->availableGeometry();
        if (windowAtScreenFoot)
            window->move(window->x(), screen.bottom() + 1 - window->frameGeometry().height());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString text = QStringLiteral("line %1").arg(line);
        FindDialog *dialog = askToFind(window.get(), text, false);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        SectionEditor *editor = sectionEditorOf(window.get(), "CRCtxt");
        QTextCursor match(editor->document()->findBlockByNumber(line - 1));
        match.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        editor->setTextCursor(match);
        const QRect place = editor->selectionArea();
        editor->moveCursor(QTextCursor::Start);
        const QSize frame = dialog->frameGeometry().size();
        dialog->move(place.center() - QPoint(frame.width() / 2, frame.height() / 2));
        QTRY_VERIFY(dialog->frameGeometry().intersects(place));

        click(dialog, "findNextButton");
        QCOMPARE(selectionPlace(window.get()), QStringLiteral("CRCsheet:%1:%2").arg(match.selectionStart()).arg(text));
        QCOMPARE(editor->selectionArea(), place);
        QTRY_VERIFY(!dialog->frameGeometry().intersects(place));
        QCOMPARE(dialog->frameGeometry().bottom() < place.top(), above);
        QVERIFY(screen.contains(dialog->frameGeometry()));
    }

    void findHonoursTheOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<int>>("starts");
        const QStringList none;
        QTest::newRow("any case, within words") << "beta" << none << QList<int>({0, 5, 13, 0});
        QTest::newRow("match case") << "beta" << QStringList({"matchCase"}) << QList<int>({5, 13, 5, 13});
        QTest::newRow("whole words") << "beta" << QStringList({"wholeWords"}) << QList<int>({0, 13, 0, 13});
        QTest::newRow("pattern") << "b.ta\\b" << QStringList({"regularExpression"}) << QList<int>({0, 13, 0, 13});
        QTest::newRow("dot is a dot") << "b.ta" << none << QList<int>({-1, -1, -1, -1});
        QTest::newRow("empty matches move on")
            << "x*" << QStringList({"regularExpression"}) << QList<int>({1, 2, 3, 4});
    }

    void findHonoursTheOptions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, options);
        QFETCH(QList<int>, starts);
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("crc.txt", "Beta betamax beta\r\n");
        const auto window = folder.openWindow();
        FindDialog *dialog = askToFind(window.get(), text, false);
        for (const QString &option : options)
            named<QCheckBox>(dialog, qPrintable(option))->setChecked(true);
        QList<int> found;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            click(dialog, "findNextButton");
            const QTextCursor selection = editorOf(window.get(), "CRCtxt")->textCursor();
            found << (resultIn(dialog) == "Not found." ? -1 : selection.selectionStart());
        }
        QCOMPARE(found, starts);
    }

    // Lines "a ba" and "aab", then the empty line after the last line end.
    // Find Next from the end of the text and Find Previous from its start
    // meet the same matches, in opposite orders, and go around once more.
    void findNextAndPreviousVisitEveryMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pattern");
        QTest::addColumn<QStringList>("matches");
        QTest::newRow("a letter") << "a" << false
                                  << QStringList({"CRCsheet:0:a", "CRCsheet:3:a", "CRCsheet:5:a", "CRCsheet:6:a"});
        QTest::newRow("line ends, the text's end among them")
            << "$" << true << QStringList({"CRCsheet:4:", "CRCsheet:8:", "CRCsheet:9:"});
        QTest::newRow("matches empty and not")
            << "a*" << true
            << QStringList({"CRCsheet:0:a", "CRCsheet:1:", "CRCsheet:2:", "CRCsheet:3:a", "CRCsheet:4:",
                            "CRCsheet:5:aa", "CRCsheet:7:", "CRCsheet:8:", "CRCsheet:9:"});
    }

    void findNextAndPreviousVisitEveryMatch()
    {
        QFETCH(QString, text);
        QFETCH(bool, pattern);
        QFETCH(QStringList, matches);
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("crc.txt", "a ba\r\naab\r\n");
        const auto window = folder.openWindow();
        FindDialog *dialog = askToFind(window.get(), text, false);
        named<QCheckBox>(dialog, "regularExpression")->setChecked(pattern);
        const auto visit = [&](QTextCursor::MoveOperation from, const char *item) {
            editorOf(window.get(), "CRCtxt")->moveCursor(from);
            QStringList places;
            for (qsizetype i = 0; i <= matches.size(); ++i) {
                trigger(window.get(), item);
                places << selectionPlace(window.get());
            }
            return places;
        };
        QCOMPARE(visit(QTextCursor::End, "FindNext"), QStringList(matches) << matches.first());
        QStringList backwards(matches.crbegin(), matches.crend());
        QCOMPARE(visit(QTextCursor::Start, "FindPrevious"), backwards << backwards.first());
    }

    // Each match of the text as it was when Replace All began, replaced once.
    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("count");
        const QStringList plain;
        const QStringList pattern({"regularExpression"});
        QTest::newRow("words") << "beta" << plain << "delta" << "beta Betamax\nbeta"
                               << QStringLiteral("delta deltamax\u2029delta") << 3;
        QTest::newRow("longer text is not searched again") << "a" << plain << "aa" << "a-a" << "aa-aa" << 2;
        QTest::newRow("removed") << "x" << plain << "" << "xax\nx" << QStringLiteral("a\u2029") << 3;
        QTest::newRow("special characters are plain") << "a.b" << plain << "_" << "a.b axb" << "_ axb" << 1;
        QTest::newRow("match case") << "Beta" << QStringList({"matchCase"}) << "x" << "Beta beta" << "x beta" << 1;
        QTest::newRow("a blank is no no-break space")
            << " " << plain << "_" << QStringLiteral("a b\u00a0c") << QStringLiteral("a_b\u00a0c") << 1;
        QTest::newRow("line starts") << "^" << pattern << "> " << "a\nb" << QStringLiteral("> a\u2029> b") << 2;
        QTest::newRow("one blank off each line")
            << "^ " << pattern << "" << "  a\n b\nc" << QStringLiteral(" a\u2029b\u2029c") << 2;
        QTest::newRow("a line start is met once") << "^#" << pattern << "" << "##x" << "#x" << 1;
        QTest::newRow("a lookbehind sees the text as it was") << "(?<=a)a" << pattern << "b" << "aaa" << "abb" << 2;
        QTest::newRow("a word boundary as it was") << "\\bx" << pattern << "-" << "xx" << "-x" << 1;
        QTest::newRow("accented letters are word characters")
            << "\\bt\\b" << pattern << "T" << QStringLiteral("\u00e9t\u00e9 t") << QStringLiteral("\u00e9t\u00e9 T")
            << 1;
        QTest::newRow("empty matches") << "x*" << pattern << "-" << "ab\nx" << QStringLiteral("-a-b-\u2029--") << 5;
        QTest::newRow("empty matches beside a surrogate pair")
            << "x*" << pattern << "-" << QStringLiteral("\U0001F600") << QStringLiteral("-\U0001F600-") << 2;
        QTest::newRow("a lone surrogate is searched past")
            << "b" << plain << "c" << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
            << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("c") << 1;
        QTest::newRow("groups") << "(\\w+)=(\\w+)" << pattern << "$2=\\1" << "a=bc" << "bc=a" << 1;
        QTest::newRow("the whole match") << "b+" << pattern << "<\\0$0>" << "abb" << "a<bbbb>" << 1;
        QTest::newRow("groups that took no part or are none")
            << "(a)|(b)" << pattern << "[\\1$2\\3]" << "ab" << "[a][b]" << 2;
        QTest::newRow("a backslash, a dollar, and other sequences as written")
            << "a" << pattern << "\\\\$$\\n$x\\" << "a" << "\\$\\n$x\\" << 1;
        QTest::newRow("plain text is replaced by what is written")
            << "a" << plain << "\\1$1\\\\$$" << "a" << "\\1$1\\\\$$" << 1;
        QTest::newRow("an underscore joins words")
            << "x" << QStringList({"wholeWords"}) << "y" << "x my_x x_1 x2 (x)" << "y my_x x_1 x2 (y)" << 2;
        QTest::newRow("a whole word is looked for again one character on")
            << "-?\\d+" << QStringList({"regularExpression", "wholeWords"}) << "N" << "a-1 -2" << "a-N N" << 2;
        QTest::newRow("no match") << "z" << plain << "-" << "ab" << "ab" << 0;
    }

    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, options);
        QFETCH(QString, replacement);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, count);
        QTextDocument document;
        document.setPlainText(before);
        const TextSearch search({text, options.contains("matchCase"), options.contains("wholeWords"),
                                 options.contains("regularExpression")});
        QCOMPARE(search.replaceAll(&document, replacement), count);
        QCOMPARE(document.toRawText(), after);
        // One undo step, or none when nothing matched.
        QCOMPARE(document.isUndoAvailable(), count > 0);
        document.undo();
        QCOMPARE(document.toRawText(), QString(before).replace(QLatin1Char('\n'), QChar::ParagraphSeparator));
        QVERIFY(!document.isUndoAvailable());
    }

    // With Whole words, a pattern that meets part of a word at a place
    // tries its other ways there (a longer alternative, a lazy quantifier
    // taking more) before the search moves on; Find Next, Find Previous and
    // Replace All meet the same matches, and the groups keep their numbers.
    void wholeWordPatternsTryEveryWayOfMatching_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("matches");
        QTest::addColumn<QString>("after");
        QTest::newRow("the longer alternative after the shorter")
            << "cat|category" << "category cat concat" << "X" << QStringList({"0:category", "9:cat"}) << "X X concat";
        QTest::newRow("the longer alternative at the end")
            << "in|int" << "category int" << "X" << QStringList({"9:int"}) << "category X";
        QTest::newRow("a lazy quantifier") << "\\w+?" << "category int" << "<$0>"
                                           << QStringList({"0:category", "9:int"}) << "<category> <int>";
        QTest::newRow("groups") << "(\\w)(\\w*?)" << "ab cd" << "\\2$1" << QStringList({"0:ab", "3:cd"})
                                << "ba dc";
        QTest::newRow("a backreference") << "(a+?)\\1" << "aaaa aaa" << "<\\1>" << QStringList({"0:aaaa"})
                                         << "<aa> aaa";
        QTest::newRow("digits and underscores are word characters")
            << "a|a_1" << "a_1 a" << "X" << QStringList({"0:a_1", "4:a"}) << "X X";
        QTest::newRow("accented letters are word characters")
            << QStringLiteral("t|t\u00e9") << QStringLiteral("t\u00e9 t") << "X" << QStringList({"0:t\u00e9", "3:t"})
            << "X X";
        QTest::newRow("letters beyond U+FFFF are word characters")
            << "x|x." << QStringLiteral("x\U0001D400 x") << "X" << QStringList({QStringLiteral("0:x\U0001D400"), "4:x"})
            << "X X";
        QTest::newRow("quoted to the end") << "\\Qa.b" << "a.b a.bc axb" << "X" << QStringList({"0:a.b"})
                                           << "X a.bc axb";
        QTest::newRow("settings at the start") << "(*UCP)in|int" << "category int" << "X" << QStringList({"9:int"})
                                               << "category X";
        QTest::newRow("a comment to the end")
            << "(?x) in | int  # short or long" << "category int" << "X" << QStringList({"9:int"}) << "category X";
    }

    void wholeWordPatternsTryEveryWayOfMatching()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, replacement);
        QFETCH(QStringList, matches);
        QFETCH(QString, after);
        QPlainTextEdit editor;
        editor.setPlainText(text);
        const TextSearch search({pattern, false, true, true});
        QCOMPARE(search.problem(), QString());
        const auto visit = [&](QTextCursor::MoveOperation from, SearchDirection direction) {
            editor.moveCursor(from);
            PendingMatches pending;
            QStringList found;
            for (qsizetype i = 0; i <= matches.size(); ++i) {
                if (search.find({&editor}, 0, direction, pending) < 0) {
                    found << QStringLiteral("none");
                    continue;
                }
                const QTextCursor selection = editor.textCursor();
                found << QString::number(selection.selectionStart()) + ':' + selection.selectedText();
            }
            return found;
        };
        QCOMPARE(visit(QTextCursor::Start, SearchDirection::Forward), QStringList(matches) << matches.first());
        QStringList backwards(matches.crbegin(), matches.crend());
        QCOMPARE(visit(QTextCursor::End, SearchDirection::Backward), backwards << backwards.first());
        QCOMPARE(search.replaceAll(editor.document(), replacement), matches.size());
        QCOMPARE(editor.document()->toRawText(), after);
    }

    void replaceAllCountsTheMatchesOfTheTextAsItWas()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("crc.txt", "  a\r\n b\r\n");
        folder.write("func.txt", "##x\r\n");
        const auto window = folder.openWindow();
        FindDialog *dialog = askToFind(window.get(), "^[ #]");
        named<QCheckBox>(dialog, "regularExpression")->setChecked(true);
        click(dialog, "replaceAllButton");
        QCOMPARE(resultIn(dialog), "Replaced 3 matches.");
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral(" a\u2029b\u2029"));
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QStringLiteral("#x\u2029"));
    }

    void replaceAllInAllSectionsIsOneUndoStepEach()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("crc.txt", "beta\r\nbeta beta\r\n");
        folder.write("func.txt", "alphabeta\r\n");
        folder.write("SECTOR.txt", "BETA\r\n");
        const auto window = folder.openWindow();
        FindDialog *dialog = askToFind(window.get(), "beta");
        named<QLineEdit>(dialog, "replaceText")->setText("gamma");

        named<QLineEdit>(dialog, "findText")->setText("not there");
        click(dialog, "replaceAllButton");
        QCOMPARE(resultIn(dialog), "Replaced 0 matches.");
        QCOMPARE(enabledCommands(window.get()), QStringList());

        named<QLineEdit>(dialog, "findText")->setText("beta");
        click(dialog, "replaceAllButton");
        QCOMPARE(resultIn(dialog), "Replaced 5 matches.");
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("gamma\u2029gamma gamma\u2029"));
        QCOMPARE(textOf(window.get(), "FUNCtxt"), QStringLiteral("alphagamma\u2029"));
        QCOMPARE(textOf(window.get(), "SECTORtxt"), QStringLiteral("gamma\u2029"));
        QCOMPARE(enabledCommands(window.get()), QStringList({"RevertCRC", "RevertFUNC", "revertSECTOR", "revartall",
                                                             "SaveCRC", "SaveFUNC", "savesector", "saveall"}));
        trigger(window.get(), "SaveFUNC");
        QCOMPARE(folder.read("func.txt"), "alphagamma\r\n");

        // Edit > Undo takes back the whole Replace All of the section shown.
        trigger(window.get(), "Undo");
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("beta\u2029beta beta\u2029"));
        QVERIFY(!editorOf(window.get(), "CRCtxt")->document()->isUndoAvailable());
        editorOf(window.get(), "SECTORtxt")->undo();
        QCOMPARE(textOf(window.get(), "SECTORtxt"), QStringLiteral("BETA\u2029"));
        QVERIFY(!editorOf(window.get(), "SECTORtxt")->document()->isUndoAvailable());

        // In this section only: the one shown.
        trigger(window.get(), "SECTOR1");
        named<QCheckBox>(dialog, "allSections")->setChecked(false);
        click(dialog, "replaceAllButton");
        QCOMPARE(resultIn(dialog), "Replaced 1 match.");
        QCOMPARE(textOf(window.get(), "SECTORtxt"), QStringLiteral("gamma\u2029"));
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("beta\u2029beta beta\u2029"));
    }

    void replaceTakesTheMatchAndFindsTheNext()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("crc.txt", "beta beta\r\n");
        const auto window = folder.openWindow();
        FindDialog *dialog = askToFind(window.get(), "beta", false);
        named<QLineEdit>(dialog, "replaceText")->setText("b");
        // What is selected is no match yet: Replace only finds one.
        click(dialog, "replaceButton");
        QCOMPARE(selectionPlace(window.get()), "CRCsheet:0:beta");
        QCOMPARE(enabledCommands(window.get()), QStringList());
        click(dialog, "replaceButton");
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("b beta\u2029"));
        QCOMPARE(selectionPlace(window.get()), "CRCsheet:2:beta");
        click(dialog, "replaceButton");
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("b b\u2029"));
        QCOMPARE(resultIn(dialog), "Not found.");
        QCOMPARE(enabledCommands(window.get()), QStringList({"RevertCRC", "revartall", "SaveCRC", "saveall"}));
    }

    // Replace goes on with the matches of the line as it was before it, as
    // Replace All would: a match the replacement took away is still
    // replaced, with what its groups took then, and one it made is not.
    void replaceGoesOnWithTheTextAsItWas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("places");
        const QString replace = QStringLiteral("replaceButton");
        QTest::newRow("a match no longer one")
            << "(?<=(a))a" << "<\\1>" << "aaa\r\naa\r\n" << QStringList({replace, replace, replace, replace})
            << QStringList({"aaa|aa|", "a<a>a|aa|", "a<a><a>|aa|", "a<a><a>|a<a>|"})
            << QStringList({"CRCsheet:1:a", "CRCsheet:4:a", "CRCsheet:9:a", "Not found."});
        QTest::newRow("a match the replacement made")
            << "(?<=b)a" << "b" << "baa\r\nba\r\n" << QStringList({replace, replace})
            << QStringList({"baa|ba|", "bba|ba|"}) << QStringList({"CRCsheet:1:a", "CRCsheet:5:a"});
        QTest::newRow("Find Next passes one over")
            << "(?<=a)a" << "b" << "aaa\r\naa\r\n" << QStringList({replace, replace, "findNextButton", replace})
            << QStringList({"aaa|aa|", "aba|aa|", "aba|aa|", "aba|ab|"})
            << QStringList({"CRCsheet:1:a", "CRCsheet:2:a", "CRCsheet:5:a", "Not found."});
    }

    void replaceGoesOnWithTheTextAsItWas()
    {
        QFETCH(QString, text);
        QFETCH(QString, replacement);
        QFETCH(QString, section);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, places);
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("crc.txt", section.toStdString());
        const auto window = folder.openWindow();
        FindDialog *dialog = askToFind(window.get(), text, false);
        named<QCheckBox>(dialog, "regularExpression")->setChecked(true);
        named<QLineEdit>(dialog, "replaceText")->setText(replacement);
        QStringList textsSeen;
        QStringList placesSeen;
        for (const QString &button : buttons) {
            click(dialog, qPrintable(button));
            textsSeen << textOf(window.get(), "CRCtxt").replace(QChar::ParagraphSeparator, QLatin1Char('|'));
            placesSeen << (resultIn(dialog).isEmpty() ? selectionPlace(window.get()) : resultIn(dialog));
        }
        QCOMPARE(textsSeen, texts);
        QCOMPARE(placesSeen, places);
    }

    void queriesThatCannotBeSearchedAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("bad pattern") << "(beta" << "The regular expression is not valid: missing closing parenthesis.";
        QTest::newRow("nothing") << "" << "Type the text to find.";
    }

    void queriesThatCannotBeSearchedAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("crc.txt", "(beta\r\n");
        const auto window = folder.openWindow();
        FindDialog *dialog = askToFind(window.get(), text);
        named<QCheckBox>(dialog, "regularExpression")->setChecked(true);
        named<QLineEdit>(dialog, "replaceText")->setText("x");
        for (const char *button : {"findNextButton", "findPreviousButton", "replaceButton", "replaceAllButton"}) {
            dialog->showResult({});
            click(dialog, button);
            QCOMPARE(resultIn(dialog), reason);
        }
        trigger(window.get(), "FindNext");
        QCOMPARE(resultIn(dialog), reason);
        QVERIFY(!editorOf(window.get(), "CRCtxt")->textCursor().hasSelection());
        QCOMPARE(textOf(window.get(), "CRCtxt"), QStringLiteral("(beta\u2029"));
        QCOMPARE(enabledCommands(window.get()), QStringList());
    }

    // 200 lines and the empty one after the last line end: 201 lines.
    void goToLine_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("reached");
        QTest::newRow("first") << 1 << 1;
        QTest::newRow("last") << 201 << 201;
        QTest::newRow("past the last") << 500 << 201;
        QTest::newRow("before the first") << 0 << 1;
    }

    void goToLine()
    {
        QFETCH(int, line);
        QFETCH(int, reached);
        MissionFolder folder;
        writeSampleMission(folder);
        std::string lines;
        for (int i = 1; i <= 200; ++i)
            lines += "line " + std::to_string(i) + "\r\n";
        folder.write("flgs.txt", lines);
        const auto window = folder.openWindow();
        window->show();
        trigger(window.get(), "FLGS1");
        SectionEditor *editor = sectionEditorOf(window.get(), "FLGStxt");
        editor->goToLine(100);
        editor->moveCursor(QTextCursor::EndOfLine);

        editor->goToLine(line);
        QCOMPARE(editor->currentLine(), reached);
        QCOMPARE(editor->textCursor().positionInBlock(), 0);
        QVERIFY(editor->viewport()->rect().contains(editor->cursorRect()));
    }

    void goToLineAsksFromTheCurrentLine()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        folder.write("start.txt", "1\r\n2\r\n3\r\n4\r\n");
        const auto window = folder.openWindow();
        trigger(window.get(), "START1");
        SectionEditor *editor = sectionEditorOf(window.get(), "STARTtxt");
        editor->goToLine(2);
        QList<int> offered;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *line = named<QSpinBox>(dialog, "line");
            offered = {line->value(), line->minimum(), line->maximum()};
            line->setValue(4);
            dialog->accept();
        });
        trigger(window.get(), "GoToLine");
        QCOMPARE(offered, QList<int>({2, 1, 5}));
        QCOMPARE(editor->currentLine(), 4);
        QCOMPARE(enabledCommands(window.get()), QStringList());
    }

    void gutterGrowsWithTheDigitsOfTheLineCount()
    {
        MissionFolder folder;
        writeSampleMission(folder);
        const auto window = folder.openWindow();
        window->show();
        SectionEditor *editor = sectionEditorOf(window.get(), "CRCtxt");
        const QSize size = editor->size();
        const auto widthFor = [&](int lines) {
            editor->setPlainText(numberedLines(lines));
            return editor->gutterWidth();
        };
        const int oneDigit = widthFor(1);
        QCOMPARE(widthFor(9), oneDigit);
        const int twoDigits = widthFor(10);
        QVERIFY(twoDigits > oneDigit);
        const int sixDigits = widthFor(100'000);
        QVERIFY(sixDigits > twoDigits);
        QVERIFY(widthFor(99'999) < sixDigits);

        // Typing the tenth line widens it; undoing narrows it again.
        editor->setPlainText(numberedLines(9));
        editor->moveCursor(QTextCursor::End);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(editor->gutterWidth(), twoDigits);
        editor->undo();
        QCOMPARE(editor->gutterWidth(), oneDigit);

        // The gutter lies inside the editor, beside the text.
        QCOMPARE(editor->size(), size);
        QCOMPARE(editor->viewport()->x() - editor->contentsRect().x(), oneDigit);
    }
};

QTEST_MAIN(FindReplaceWindowTest)
#include "find_replace_window_test.moc"

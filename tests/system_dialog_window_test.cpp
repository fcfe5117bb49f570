// File > Compile's save dialog as the system draws it, confirmed from the
// keyboard: the key that confirms it, and the keys pressed while it is still
// up, stay out of the editor; the keys pressed once it has gone type. Windows
// only, on the windows platform; under Wine on its null display driver, which
// scripts/test-windows.sh asks for.

#include <windows.h>

#include <QTest>

#include <atomic>
#include <string>
#include <thread>

#include "compiler_stand_in.h"
#include "window_fixtures.h"

// How the author confirms the dialog, and what else is pressed before it
// has gone.
enum class Confirmation {
    Return,
    // A key, Return and another key, pressed while the dialog is still up.
    ReturnThenTyping,
    // Return held down until the dialog has gone and the mission has been
    // moved, repeating once as a held key does.
    ReturnHeld,
};
Q_DECLARE_METATYPE(Confirmation)

namespace {

constexpr wchar_t kDialogTitle[] = L"Select where the mission sould be saved";
// The class of the system's dialog boxes: Qt's own window for SaveDialog1
// has the same title, never shown.
constexpr wchar_t kDialogClass[] = L"#32770";

void sendKey(WORD key, bool release)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

void pressKey(WORD key)
{
    sendKey(key, false);
    sendKey(key, true);
}

void typeText(const std::wstring &text)
{
    for (const wchar_t c : text) {
        INPUT input[2] = {};
        for (int i = 0; i < 2; ++i) {
            input[i].type = INPUT_KEYBOARD;
            input[i].ki.wScan = c;
            input[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
        }
        SendInput(2, input, sizeof input[0]);
    }
}

// Polls for up to a minute.
template<typename Condition>
bool waitFor(Condition condition)
{
    for (int i = 0; i < 1200; ++i) {
        if (condition())
            return true;
        Sleep(50);
    }
    return false;
}

// An author at the keyboard, on a thread of its own, as the system's dialog
// runs its own message loop on the window's: F9, the destination typed over
// the proposal, the dialog confirmed; once it has gone and the mission has
// been moved, Return and X pressed afresh, which must type.
class Author
{
public:
    Author(HWND window, std::wstring destination, Confirmation confirmation)
        : m_thread([=, this] {
            m_failure = act(window, destination, confirmation);
            m_done = true;
        })
    {
    }
    ~Author() { m_thread.join(); }

    bool done() const { return m_done; }
    const char *failure() const { return m_failure; }

private:
    static const char *act(HWND window, const std::wstring &destination, Confirmation confirmation)
    {
        pressKey(VK_F9);
        HWND dialog = nullptr;
        if (!waitFor([&] {
                dialog = FindWindowW(kDialogClass, kDialogTitle);
                return dialog && GetForegroundWindow() == dialog;
            })) {
            cancel(dialog);
            return "F9 showed no save dialog of the system's, or it did not get the keyboard";
        }
        pressKey(VK_END);
        sendKey(VK_SHIFT, false);
        pressKey(VK_HOME);
        sendKey(VK_SHIFT, true);
        typeText(destination);
        sendKey(VK_RETURN, false);
        if (confirmation != Confirmation::ReturnHeld)
            sendKey(VK_RETURN, true);
        if (confirmation == Confirmation::ReturnThenTyping) {
            pressKey('A');
            pressKey(VK_RETURN);
            pressKey('B');
        }
        if (!waitFor([&] { return !IsWindow(dialog); })) {
            cancel(dialog);
            return "Return left the save dialog open";
        }
        if (!waitFor([&] {
                return GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES
                    && GetForegroundWindow() == window;
            }))
            return "the mission was not moved, or the window did not get the keyboard back";
        if (confirmation == Confirmation::ReturnHeld) {
            sendKey(VK_RETURN, false);
            sendKey(VK_RETURN, true);
        }
        pressKey(VK_RETURN);
        pressKey('X');
        return nullptr;
    }

    // A dialog that the keys did not reach would hold the test until its
    // time is up.
    static void cancel(HWND dialog)
    {
        sendKey(VK_RETURN, true);
        if (dialog)
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }

    const char *m_failure = nullptr;
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

} // namespace

class SystemDialogWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Quellmark")); }

    void keysForTheSaveDialogTypeNothing_data()
    {
        QTest::addColumn<Confirmation>("confirmation");
        QTest::newRow("Return") << Confirmation::Return;
        QTest::newRow("Return, then typing") << Confirmation::ReturnThenTyping;
        QTest::newRow("Return held") << Confirmation::ReturnHeld;
    }

    void keysForTheSaveDialogTypeNothing()
    {
        QFETCH(Confirmation, confirmation);
        MissionFolder mission;
        writeMissionSources(mission);
        writeCompiler(mission, Compiler::WritesMission);
        const TestFolder elsewhere;
        const CompilerHost host;
        // "keys.mis does not exist. Do you want to create it?"
        BoxAnswerer boxes({QMessageBox::Yes});
        const auto window = mission.openWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QPlainTextEdit *editor = editorOf(window.get(), "CRCtxt");
        editor->setFocus();
        const QString text = editor->toPlainText();

        const std::wstring destination =
            QDir::toNativeSeparators(QString::fromStdString(elsewhere.file("keys.mis"))).toStdWString();
        const Author author(HWND(window->winId()), destination, confirmation);
        QTRY_VERIFY_WITH_TIMEOUT(author.done(), 300'000);
        QVERIFY2(!author.failure(), author.failure());

        QTRY_COMPARE(editor->toPlainText(), "\nx" + text);
        QCOMPARE(elsewhere.read("keys.mis"), kCompiledMission);
        QCOMPARE(boxes.texts(), QStringList("keys.mis does not exist.\nDo you want to create it?"));
    }
};

QTEST_MAIN(SystemDialogWindowTest)
#include "system_dialog_window_test.moc"

#include "held_keys.h"

#include <bitset>
#include <iterator>
#include <optional>
#include <string_view>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace quellmark {

namespace {

// The class of every dialog box the system makes, its file dialogs
// included; Qt's windows have classes of their own.
bool isSystemDialog(HWND window)
{
    wchar_t name[8] = {};
    return window && GetClassNameW(window, name, int(std::size(name))) && std::wstring_view(name) == L"#32770";
}

// Sees each key message before it is translated into characters, so that a
// dropped key yields none. A system dialog runs its own message loop: what
// it reads never passes here, what it leaves unread does, afterwards.
class SystemDialogKeyFilter : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit SystemDialogKeyFilter(QObject *owner)
        : QObject(owner)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SystemDialogKeyFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const MSG &msg = *static_cast<const MSG *>(message);
        const std::size_t key = msg.wParam & 0xff;
        switch (msg.message) {
        case WM_ACTIVATE:
            // A closing dialog hands the activation back to its owner.
            if (LOWORD(msg.wParam) != WA_INACTIVE && isSystemDialog(HWND(msg.lParam)))
                m_dialogClosedAt = GetTickCount();
            return false;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (pressedWhileDialogWasUp(msg))
                return true;
            // The system marks a key-down whose key was down already: a repeat.
            if (!(HIWORD(msg.lParam) & KF_REPEAT))
                m_pressedHere.set(key);
            return !m_pressedHere.test(key);
        case WM_CHAR:
        case WM_SYSCHAR:
            return pressedWhileDialogWasUp(msg);
        case WM_KEYUP:
        case WM_SYSKEYUP:
            m_pressedHere.reset(key);
            return false;
        default:
            return false;
        }
    }

private:
    // A message's time is when its key was pressed, on the clock
    // GetTickCount reads, which wraps after 49 days.
    bool pressedWhileDialogWasUp(const MSG &msg) const
    {
        return m_dialogClosedAt && LONG(msg.time - *m_dialogClosedAt) < 0;
    }

    std::bitset<256> m_pressedHere;
    std::optional<DWORD> m_dialogClosedAt;
};

} // namespace

void dropKeysMeantForSystemDialogs(QObject *owner)
{
    new SystemDialogKeyFilter(owner);
}

} // namespace quellmark

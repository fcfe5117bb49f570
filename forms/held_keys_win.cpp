#include "held_keys.h"

#include <bitset>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace quellmark {

namespace {

// Sees each key message before it is translated into characters, so that a
// dropped repeat yields none. A system dialog runs its own message loop:
// what is pressed in it never passes here.
class KeyRepeatFilter : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit KeyRepeatFilter(QObject *owner)
        : QObject(owner)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~KeyRepeatFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const MSG &msg = *static_cast<const MSG *>(message);
        const std::size_t key = msg.wParam & 0xff;
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The system marks a key-down whose key was down already: a repeat.
            if (!(HIWORD(msg.lParam) & KF_REPEAT))
                m_pressedHere.set(key);
            return !m_pressedHere.test(key);
        case WM_KEYUP:
        case WM_SYSKEYUP:
            m_pressedHere.reset(key);
            return false;
        default:
            return false;
        }
    }

private:
    std::bitset<256> m_pressedHere;
};

} // namespace

void dropRepeatsOfKeysPressedElsewhere(QObject *owner)
{
    new KeyRepeatFilter(owner);
}

} // namespace quellmark

#include "command_chords.h"

namespace quellmark {

bool isCommandChord(const QKeyEvent &key)
{
    constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers held = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return held != Qt::NoModifier && !(held == kCtrlAlt && altGrArrivesAsCtrlAlt());
}

QKeyEvent withoutText(const QKeyEvent &key)
{
    return QKeyEvent(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                     key.nativeModifiers(), QString(), key.isAutoRepeat(), key.count(), key.device());
}

} // namespace quellmark

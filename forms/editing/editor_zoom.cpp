#include "editor_zoom.h"

#include <algorithm>
#include <array>

#include <QAction>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include "error_display.h"
#include "section_editor.h"
#include "user_settings.h"

namespace quellmark {

namespace {

// Finer where a pixel shows, coarser where it does not.
constexpr std::array kSteps{6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 28, 32, 36, 42, 48, 56, 64, 72};
static_assert(kSteps.front() == EditorZoom::kSmallestPixelSize && kSteps.back() == EditorZoom::kLargestPixelSize);

const QString kPixelSizeKey = QStringLiteral("editors/textPixelSize");
// A notch of a mouse wheel.
constexpr int kWheelStep = 120;

} // namespace

EditorZoom::EditorZoom(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    for (SectionEditor *editor : window->findChildren<SectionEditor *>())
        m_editors << editor;
    addKeys();
    // Over the text and over the line numbers, which lie beside the text's area.
    for (QPlainTextEdit *editor : std::as_const(m_editors)) {
        editor->installEventFilter(this);
        editor->viewport()->installEventFilter(this);
    }
    runReportingErrors(window, [this] {
        UserSettings settings;
        const int kept = settings.value(kPixelSizeKey, kDesignedPixelSize).toInt();
        settings.check();
        // A kept size between two steps (written by hand) stands, within the limits.
        showPixelSize(std::clamp(kept, kSmallestPixelSize, kLargestPixelSize));
    });
}

void EditorZoom::addKeys()
{
    const auto addKey = [this](const QString &text, const QList<QKeySequence> &keys, auto act) {
        auto *action = new QAction(text, m_window);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, act);
        m_window->addAction(action);
    };
    // Ctrl+= too: where Plus is a shifted key, the same key without Shift.
    // The keypad's Plus and Minus zoom too, and are listed as such.
    addKey(tr("Larger Text"),
           {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
            QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)},
           [this] { zoom(1); });
    addKey(tr("Smaller Text"),
           {QKeySequence(Qt::CTRL | Qt::Key_Minus),
            QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus)},
           [this] { zoom(-1); });
    addKey(tr("Text of the Designed Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
           [this] { choosePixelSize(kDesignedPixelSize); });
}

bool EditorZoom::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return QObject::eventFilter(watched, event);
    m_wheelRest += wheel->angleDelta().y();
    const int steps = m_wheelRest / kWheelStep;
    m_wheelRest %= kWheelStep;
    if (steps != 0)
        zoom(steps);
    return true;
}

// From a size between two steps, the first step goes to the nearer one on the way.
void EditorZoom::zoom(int steps)
{
    int size = m_pixelSize;
    for (; steps > 0; --steps) {
        const auto larger = std::upper_bound(kSteps.begin(), kSteps.end(), size);
        size = larger == kSteps.end() ? kLargestPixelSize : *larger;
    }
    for (; steps < 0; ++steps) {
        const auto smaller = std::lower_bound(kSteps.begin(), kSteps.end(), size);
        size = smaller == kSteps.begin() ? kSmallestPixelSize : *(smaller - 1);
    }
    choosePixelSize(size);
}

// Shown at once, and kept for the next start.
void EditorZoom::choosePixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize)
        return;
    showPixelSize(pixelSize);
    runReportingErrors(m_window, [pixelSize] {
        UserSettings settings;
        settings.setValue(kPixelSizeKey, pixelSize);
        settings.sync();
        settings.check();
    });
}

void EditorZoom::showPixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize)
        return;
    m_pixelSize = pixelSize;
    for (QPlainTextEdit *editor : std::as_const(m_editors)) {
        QFont font = editor->font();
        font.setPixelSize(pixelSize);
        editor->setFont(font);
    }
}

} // namespace quellmark

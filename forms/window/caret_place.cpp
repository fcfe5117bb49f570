/*
 * Paints a short text giving a line and a column. showPlace() stores the numbers, builds the text,
 * has measure() work out its size, then asks for a repaint and reports the new name to assistive
 * tools. They reach the text through an accessible interface whose factory the first widget's
 * constructor installs.
 */
#include "caret_place.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

namespace quellmark {

namespace {

class CaretPlaceAccessible : public QAccessibleWidget
{
public:
    explicit CaretPlaceAccessible(CaretPlace *place)
        : QAccessibleWidget(place, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const CaretPlace *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *caretPlaceInterface(const QString &className, QObject *object)
{
    // Null leaves other classes to the remaining factories.
    if (className == QLatin1StringView(CaretPlace::staticMetaObject.className()))
        return new CaretPlaceAccessible(static_cast<CaretPlace *>(object));
    return nullptr;
}

} // namespace

CaretPlace::CaretPlace(QWidget *parent)
    : QWidget(parent)
    , m_format(tr("Ln %1, Col %2"))
{
    // Static, so the factory is installed once however many widgets are made; the comma turns the
    // void call into a value.
    static const bool installed = (QAccessible::installFactory(caretPlaceInterface), true);
    Q_UNUSED(installed);
    measure();
}

void CaretPlace::showPlace(int line, int column)
{
    // Both fields start at 0, so a first call with 1, 1 still gets through.
    if (line == m_line && column == m_column)
        return;
    m_line = line;
    m_column = column;
    m_text = m_format.arg(QString::number(line), QString::number(column));
    measure();
    update();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

QSize CaretPlace::sizeHint() const
{
    return m_size;
}

void CaretPlace::paintEvent(QPaintEvent *)
{
    // One line at its baseline: no text layout, unlike a label's words.
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
    // drawText() takes the baseline: in a height of 20, a font 14 high with ascent 11 is drawn at
    // 3 + 11 = 14.
    painter.drawText(QPoint(0, (height() - metrics.height()) / 2 + metrics.ascent()), m_text);
}

void CaretPlace::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measure();
}

void CaretPlace::measure()
{
    const QFontMetrics metrics = fontMetrics();
    m_size = QSize(metrics.horizontalAdvance(m_text), metrics.height());
}

} // namespace quellmark

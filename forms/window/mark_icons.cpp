/*
 * Supplies icons that are painted by a function instead of loaded from an image. Each icon holds
 * an engine with a pointer to its drawing function; paint() hands that function a centred square
 * and the current palette, and both pixmap calls lead back to paint() on a transparent pixmap.
 * Mode and state change nothing, so a disabled icon looks like an enabled one.
 */
#include "mark_icons.h"

#include <algorithm>

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

namespace quellmark {

namespace {

using DrawMark = void (*)(QPainter &painter, const QRectF &square, const QPalette &palette);

class DrawnMarkEngine : public QIconEngine
{
public:
    explicit DrawnMarkEngine(DrawMark draw)
        : m_draw(draw)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const qreal side = std::min(rect.width(), rect.height());
        // A 24 by 16 rectangle gives a square of side 16, moved 4 to the right.
        const QRectF square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        // The painter is the caller's, so its hints, pen and brush are put back afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        m_draw(*painter, square, QGuiApplication::palette());
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        // Size 16 at scale 2 makes 32 pixels a side; the ratio lets paint() go on working in 0 to
        // 16.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new DrawnMarkEngine(m_draw); }
    QString key() const override { return QStringLiteral("DrawnMarkEngine"); }

private:
    DrawMark m_draw;
};

// Half the square's side: beside a caption it reads as a mark, not a letter.
void drawUnsavedEdits(QPainter &painter, const QRectF &square, const QPalette &palette)
{
    const qreal diameter = square.width() / 2;
    painter.setBrush(palette.color(QPalette::WindowText));
    painter.drawEllipse(QRectF(square.center() - QPointF(diameter, diameter) / 2, QSizeF(diameter, diameter)));
}

// The ring's inner colour is the notice's, so that the mark sits on the
// notice as a ring; on the tabs the ring, in the notice's text colour, sets
// it apart from the tab whatever the theme.
void drawOutsideChange(QPainter &painter, const QRectF &square, const QPalette &palette)
{
    const qreal side = square.width();
    const qreal ring = std::max(1.0, side / 10);
    const QColor ink = palette.color(QPalette::ToolTipText);
    painter.setBrush(ink);
    painter.drawEllipse(square);
    painter.setBrush(palette.color(QPalette::ToolTipBase));
    // Covers all but a rim of the disc below: 1.6 wide at side 16, and 1 at side 8, where a tenth
    // would be 0.8.
    painter.drawEllipse(square.adjusted(ring, ring, -ring, -ring));

    painter.setBrush(ink);
    const qreal stroke = std::max(1.0, side / 7);
    const qreal x = square.center().x() - stroke / 2;
    // The bar runs from 20% to 60% of the side; the dot starts at 68%, which leaves a gap between
    // them.
    painter.drawRoundedRect(QRectF(x, square.top() + side * 0.2, stroke, side * 0.4), stroke / 2, stroke / 2);
    painter.drawEllipse(QRectF(x, square.top() + side * 0.68, stroke, stroke));
}

} // namespace

QIcon unsavedEditsMark()
{
    // The icon takes ownership of the engine.
    return QIcon(new DrawnMarkEngine(drawUnsavedEdits));
}

QIcon outsideChangeMark()
{
    return QIcon(new DrawnMarkEngine(drawOutsideChange));
}

} // namespace quellmark

#include "outside_change_notice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quellmark {

OutsideChangeNotice::OutsideChangeNotice(QWidget *parent, QWidget *area)
    : QFrame(parent)
    , m_area(area)
    , m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("outsideChangeNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    m_message->setWordWrap(true);
    m_message->setForegroundRole(QPalette::ToolTipText);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(m_message, 1);
    m_reload = addButton(tr("Reload"));
    m_keep = addButton(tr("Keep my edits"));
    m_dismiss = addButton(tr("Dismiss"));
    connect(m_reload, &QPushButton::clicked, this, &OutsideChangeNotice::reloadChosen);
    connect(m_keep, &QPushButton::clicked, this, &OutsideChangeNotice::keepChosen);
    connect(m_dismiss, &QPushButton::clicked, this, &QWidget::hide);
    area->installEventFilter(this);
    hide();
}

QPushButton *OutsideChangeNotice::addButton(const QString &text)
{
    auto *button = new QPushButton(text, this);
    // A click leaves the focus where the author was typing.
    button->setFocusPolicy(Qt::TabFocus);
    layout()->addWidget(button);
    return button;
}

void OutsideChangeNotice::showMessage(const QString &message, Offer offer)
{
    m_message->setText(message);
    m_reload->setVisible(offer == Offer::ReloadOrKeep);
    m_keep->setVisible(offer == Offer::ReloadOrKeep);
    m_dismiss->setVisible(offer == Offer::Dismiss);
    place();
    raise();
    show();
}

bool OutsideChangeNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QFrame::eventFilter(watched, event);
}

void OutsideChangeNotice::place()
{
    const QRect area = m_area == parentWidget() ? m_area->rect() : m_area->geometry();
    const int width = std::max(area.width(), 0);
    setGeometry(area.x(), area.y(), width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
}

} // namespace quellmark

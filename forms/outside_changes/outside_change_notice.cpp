#include "outside_change_notice.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "mark_icons.h"
#include "section_editor.h"

namespace quellmark {

namespace {

// An icon as tall as a line of text, painted afresh each time: it follows
// the screen's density and the palette.
class MarkView : public QWidget
{
public:
    MarkView(QIcon mark, QWidget *parent)
        : QWidget(parent)
        , m_mark(std::move(mark))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {fontMetrics().height(), fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_mark.paint(&painter, rect());
    }

private:
    QIcon m_mark;
};

} // namespace

OutsideChangeNotice::OutsideChangeNotice(QWidget *parent, QWidget *area)
    : QFrame(parent)
    , m_area(area)
    , m_covered(area->findChildren<SectionEditor *>())
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_buttons(new QHBoxLayout)
    , m_message(new QLabel(this))
{
    if (auto *editor = qobject_cast<SectionEditor *>(area)) {
        m_covered << editor;
        // The text area follows the editor's size once the editor has laid out its parts.
        editor->viewport()->installEventFilter(this);
    }
    setObjectName(QStringLiteral("outsideChangeNotice"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    m_message->setWordWrap(true);
    m_message->setForegroundRole(QPalette::ToolTipText);
    // The mark that the section's tab shows too while the notice is up,
    // beside the first line of the words.
    auto *words = new QHBoxLayout;
    words->addWidget(new MarkView(outsideChangeMark(), this), 0, Qt::AlignTop);
    words->addWidget(m_message, 1);
    m_layout->setContentsMargins(8, 4, 4, 4);
    m_layout->addLayout(words, 1);
    m_layout->addLayout(m_buttons);
    m_layout->setAlignment(m_buttons, Qt::AlignRight);
    m_reload = addButton(tr("Reload"));
    m_keep = addButton(tr("Keep my edits"));
    m_compare = addButton(tr("Compare"));
    m_dismiss = addButton(tr("Dismiss"));
    connect(m_reload, &QPushButton::clicked, this, &OutsideChangeNotice::reloadChosen);
    connect(m_keep, &QPushButton::clicked, this, &OutsideChangeNotice::keepChosen);
    connect(m_compare, &QPushButton::clicked, this, &OutsideChangeNotice::compareChosen);
    connect(m_dismiss, &QPushButton::clicked, this, &QWidget::hide);
    area->installEventFilter(this);
    hide();
}

QPushButton *OutsideChangeNotice::addButton(const QString &text)
{
    auto *button = new QPushButton(text, this);
    // A click leaves the focus where the author was typing.
    button->setFocusPolicy(Qt::TabFocus);
    m_buttons->addWidget(button);
    return button;
}

void OutsideChangeNotice::showMessage(const QString &message, Offer offer)
{
    m_message->setText(message);
    m_reload->setVisible(offer == Offer::ReloadOrKeep);
    m_keep->setVisible(offer == Offer::ReloadOrKeep);
    m_compare->setVisible(offer == Offer::ReloadOrKeep);
    m_dismiss->setVisible(offer == Offer::Dismiss);
    place();
    raise();
    show();
}

void OutsideChangeNotice::setVisible(bool visible)
{
    const bool wasShown = !isHidden();
    QFrame::setVisible(visible);
    makeRoom();
    if (wasShown != !isHidden())
        emit shownChanged(!isHidden());
}

bool OutsideChangeNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || (watched == m_area && event->type() == QEvent::Move))
        place();
    return QFrame::eventFilter(watched, event);
}

// Over an editor the bar leaves the scroll bars free: they lie over anything
// else in the editor.
void OutsideChangeNotice::place()
{
    const auto *editor = qobject_cast<SectionEditor *>(m_area);
    const QRect area = (editor ? editor->textArea() : m_area->rect())
                           .translated(m_area == parentWidget() ? QPoint() : m_area->pos());
    const int width = std::max(area.width(), 0);
    arrange(width);
    setGeometry(area.x(), area.y(), width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    makeRoom();
}

// The buttons stand beside the words while that makes the lower bar, and go
// under them when the words would need more lines beside them, or would not
// fit at all: on a narrow window, with a long message, with more buttons.
void OutsideChangeNotice::arrange(int width)
{
    m_layout->setDirection(QBoxLayout::LeftToRight);
    const bool besideFits = m_layout->totalMinimumSize().width() <= width;
    const int besideHeight = m_layout->totalHeightForWidth(width);
    m_layout->setDirection(QBoxLayout::TopToBottom);
    if (besideFits && besideHeight <= m_layout->totalHeightForWidth(width))
        m_layout->setDirection(QBoxLayout::LeftToRight);
}

// The editors' text begins below the bar while it shows.
void OutsideChangeNotice::makeRoom()
{
    for (SectionEditor *editor : std::as_const(m_covered)) {
        const int bottom = editor->mapFrom(parentWidget(), geometry().bottomLeft()).y() + 1;
        editor->reserveTop(this, isHidden() ? 0 : std::max(bottom, 0));
    }
}

} // namespace quellmark

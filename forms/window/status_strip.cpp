#include "status_strip.h"
#include "ui_editor11.h"

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>

#include "latin1.h"
#include "plain_tool_tip.h"
#include "section_editor.h"
#include "workspace.h"

namespace quellmark {

namespace {

// Between the strip's edges and its words, and between its parts.
constexpr int kMargin = 4;
constexpr int kSpacing = 16;
// What the folder's name keeps, at least, before the count of unsaved
// sections gives way to it: the tabs' marks say which sections those are.
constexpr int kFolderShortestChars = 8;

QLabel *addLabel(QWidget *strip, const char *name)
{
    auto *label = new QLabel(strip);
    label->setObjectName(QLatin1StringView(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A folder's name is words, never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

StatusStrip::StatusStrip(const Ui::TForm1 &ui, Workspace &workspace)
    : QWidget(ui.centralwidget)
    , m_workspace(workspace)
    , m_pages(ui.PageControl1)
    , m_folder(addLabel(this, "statusFolder"))
    , m_unsaved(addLabel(this, "statusUnsaved"))
    , m_caret(addLabel(this, "statusCaret"))
{
    setObjectName(QStringLiteral("statusStrip"));
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        m_saveItems[i] = ui.centralwidget->window()->findChild<QAction *>(latin1(kSections[i].saveItem));
        connect(m_saveItems[i], &QAction::enabledChanged, this, &StatusStrip::showUnsaved);
    }
    for (SectionEditor *editor : m_pages->findChildren<SectionEditor *>()) {
        connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &StatusStrip::showCaret);
        // A load empties an editor without telling of the caret.
        connect(editor->document(), &QTextDocument::contentsChanged, this, &StatusStrip::showCaret);
    }
    connect(m_pages, &QTabWidget::currentChanged, this, &StatusStrip::showCaret);
    workspace.addChangeListener([this] { showFolder(); });
    // The strip follows the pages, which follow the window, and the tabs,
    // which widen with their marks.
    ui.centralwidget->installEventFilter(this);
    m_pages->installEventFilter(this);
    m_pages->tabBar()->installEventFilter(this);
    showFolder();
    showUnsaved();
    showCaret();
    place();
}

bool StatusStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        place();
    return QWidget::eventFilter(watched, event);
}

void StatusStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void StatusStrip::showFolder()
{
    const QString folder = QString::fromStdString(m_workspace.workingFolder());
    const QString name = QDir(folder).dirName();
    // The root of a drive or of the file system has no name of its own.
    m_folderName = name.isEmpty() ? QDir::toNativeSeparators(folder) : name;
    m_folder->setToolTip(plainToolTip(QDir::toNativeSeparators(folder)));
    arrange();
}

void StatusStrip::showUnsaved()
{
    const auto unsaved = std::count_if(m_saveItems.begin(), m_saveItems.end(),
                                       [](const QAction *save) { return save->isEnabled(); });
    m_unsaved->setText(unsaved == 0 ? QString()
                       : unsaved == 1 ? tr("1 section not saved")
                                      : tr("%1 sections not saved").arg(unsaved));
    arrange();
}

void StatusStrip::showCaret()
{
    const SectionEditor *editor = currentEditor();
    if (!editor)
        return;
    const QTextCursor caret = editor->textCursor();
    const QString text = tr("Ln %1, Col %2").arg(caret.blockNumber() + 1).arg(caret.positionInBlock() + 1);
    if (text == m_caret->text())
        return;
    // Most keys change the caret's words without changing their width, and
    // arranging the strip then would be wasted work.
    const int width = m_caret->sizeHint().width();
    m_caret->setText(text);
    if (m_caret->sizeHint().width() != width)
        arrange();
}

SectionEditor *StatusStrip::currentEditor() const
{
    QWidget *sheet = m_pages->currentWidget();
    return sheet ? sheet->findChild<SectionEditor *>() : nullptr;
}

// Under the tabs when a line fits there; beside the last tab otherwise.
void StatusStrip::place()
{
    const QWidget *area = parentWidget();
    const QRect pages = m_pages->geometry();
    const int below = pages.bottom() + 1;
    if (area->height() - below >= m_caret->sizeHint().height()) {
        setGeometry(pages.x(), below, pages.width(), area->height() - below);
        return;
    }
    const QTabBar *tabs = m_pages->tabBar();
    const QRect lastTab = tabs->count() > 0 ? tabs->tabRect(tabs->count() - 1) : QRect();
    const QPoint row = tabs->mapTo(area, QPoint(lastTab.right() + 1 + kSpacing / 2, 0));
    setGeometry(row.x(), row.y(), std::max(pages.right() - row.x(), 0), tabs->height());
    raise();
}

// The caret's place stands at the right, the count of unsaved sections
// before it, and the folder's name at the left takes what is left, shortened
// in its middle when it must. A part that would leave the name too short
// gives way whole, the count first, as a part cut short would say something
// else ("ol 23").
void StatusStrip::arrange()
{
    const QRect area = rect().adjusted(kMargin, 0, -kMargin, 0);
    const int folderShortest = std::min(fontMetrics().horizontalAdvance(m_folderName),
                                        fontMetrics().averageCharWidth() * kFolderShortestChars);
    int right = area.right() + 1;
    const auto placeAtRight = [&](QLabel *part, bool wanted) {
        const int width = part->sizeHint().width();
        const bool fits = wanted && right - width - kSpacing - area.x() >= folderShortest;
        part->setVisible(fits);
        if (fits) {
            part->setGeometry(right - width, area.y(), width, area.height());
            right -= width + kSpacing;
        }
        return fits;
    };
    const bool caretShown = placeAtRight(m_caret, !m_caret->text().isEmpty());
    placeAtRight(m_unsaved, caretShown && !m_unsaved->text().isEmpty());

    const int folderWidth = std::max(right - area.x(), 0);
    m_folder->setText(fontMetrics().elidedText(m_folderName, Qt::ElideMiddle, folderWidth));
    m_folder->setGeometry(area.x(), area.y(), folderWidth, area.height());
}

} // namespace quellmark

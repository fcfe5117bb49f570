#include "compare_window.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "beside_placement.h"
#include "compare_accessibility.h"
#include "utf16_text.h"

namespace quellmark {

namespace {

constexpr int kMarginPadding = 4;
// An edit of the editor's text shows in the window this long after it, at most.
constexpr int kFollowEditsMs = 300;
// Lines shown above a change brought into view, to show where it is.
constexpr int kLinesAboveChange = 3;

QString counted(std::size_t count, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// A hue laid over the pane's own background: a light theme gets pale tints,
// a dark one deep ones, and the text's colour stays readable on both.
QColor tinted(const QPalette &palette, QColor hue, qreal strength)
{
    const QColor base = palette.color(QPalette::Base);
    const auto mix = [&](int from, int to) { return int(from + (to - from) * strength); };
    return QColor(mix(base.red(), hue.red()), mix(base.green(), hue.green()), mix(base.blue(), hue.blue()));
}

QColor hueOf(DiffKind kind)
{
    switch (kind) {
    case DiffKind::Removed:
        return QColor(0xe0, 0x40, 0x40);
    case DiffKind::Added:
        return QColor(0x30, 0xb0, 0x40);
    case DiffKind::Changed:
        return QColor(0x30, 0x80, 0xe0);
    case DiffKind::Equal:
        break;
    }
    return {};
}

constexpr qreal kLineTint = 0.22;
constexpr qreal kCharTint = 0.5;

} // namespace

QString differenceSummary(const TextDiff &diff)
{
    if (diff.changes == 0)
        return CompareWindow::tr("No differences.");
    return QStringLiteral("%1: %2, %3")
        .arg(counted(diff.changes, CompareWindow::tr("change"), CompareWindow::tr("changes")),
             counted(diff.linesRemoved, CompareWindow::tr("line removed"), CompareWindow::tr("lines removed")),
             counted(diff.linesAdded, CompareWindow::tr("line added"), CompareWindow::tr("lines added")));
}

ComparePane::ComparePane(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    installCompareAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    updateScrollBars();
}

void ComparePane::setRows(std::vector<Row> rows)
{
    m_rows = std::move(rows);
    int lastLine = 1;
    m_longestRow = 0;
    m_rowStarts.clear();
    m_rowStarts.reserve(m_rows.size());
    int start = 0;
    for (const Row &row : m_rows) {
        lastLine = std::max(lastLine, row.line);
        m_longestRow = std::max(m_longestRow, row.text.size());
        m_rowStarts.push_back(start);
        start += int(row.text.size()) + 1;
    }
    m_digits = int(QString::number(lastLine).size());
    m_widest = 0;
    m_ruler.reset();
    m_anchor = -1;
    m_active = -1;
    updateScrollBars();
    viewport()->update();
    announceSelection();
}

void ComparePane::setTabStopDistance(qreal distance)
{
    m_tabStop = std::max(distance, qreal(1));
    m_ruler.reset();
    viewport()->update();
}

QString ComparePane::rowText(int row) const
{
    return row >= 0 && row < rowCount() ? stringOf(m_rows[std::size_t(row)].text) : QString();
}

QString ComparePane::rowText(int row, int from, int length) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const std::u16string_view text = m_rows[std::size_t(row)].text;
    const std::size_t start = std::min(std::size_t(std::max(from, 0)), text.size());
    return stringOf(text.substr(start, std::size_t(std::max(length, 0))));
}

int ComparePane::lineNumberAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[std::size_t(row)].line : 0;
}

QChar ComparePane::signAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return QLatin1Char(' ');
    switch (m_rows[std::size_t(row)].kind) {
    case DiffKind::Removed:
        return QLatin1Char('-');
    case DiffKind::Added:
        return QLatin1Char('+');
    case DiffKind::Changed:
        return QLatin1Char('~');
    case DiffKind::Equal:
        break;
    }
    return QLatin1Char(' ');
}

int ComparePane::firstShownRow() const
{
    return verticalScrollBar()->value();
}

void ComparePane::showRowAtTop(int row)
{
    verticalScrollBar()->setValue(row);
}

void ComparePane::selectRows(int from, int to)
{
    m_anchor = std::clamp(from, 0, std::max(rowCount() - 1, 0));
    m_active = std::clamp(to, 0, std::max(rowCount() - 1, 0));
    viewport()->update();
    announceSelection();
}

void ComparePane::clearSelection()
{
    m_anchor = -1;
    viewport()->update();
    announceSelection();
}

std::pair<int, int> ComparePane::selectedRows() const
{
    if (m_anchor < 0)
        return {-1, -1};
    return {std::min(m_anchor, m_active), std::max(m_anchor, m_active)};
}

// A screen reader follows the active row, and reads its description.
void ComparePane::announceSelection()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent cursor(this, rowStart(std::max(m_active, 0)));
    QAccessible::updateAccessibility(&cursor);
    QAccessibleTextSelectionEvent selection(this, -1, -1);
    if (m_anchor >= 0) {
        const auto [first, last] = selectedRows();
        selection.setSelection(rowStart(first), rowStart(last) + int(m_rows[std::size_t(last)].text.size()));
    }
    QAccessible::updateAccessibility(&selection);
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

int ComparePane::textLength() const
{
    return m_rows.empty() ? 0 : m_rowStarts.back() + int(m_rows.back().text.size());
}

int ComparePane::rowStart(int row) const
{
    if (row < 0 || row >= rowCount())
        return textLength();
    return m_rowStarts[std::size_t(row)];
}

int ComparePane::rowAtOffset(int offset) const
{
    return std::max(int(std::upper_bound(m_rowStarts.begin(), m_rowStarts.end(), offset) - m_rowStarts.begin()) - 1, 0);
}

QRect ComparePane::characterRect(int row, int column)
{
    if (row < 0 || row >= rowCount())
        return {};
    const std::u16string_view text = m_rows[std::size_t(row)].text;
    const std::size_t at = std::min(std::size_t(std::max(column, 0)), text.size());
    const qreal from = ruler().xOf(row, text, at);
    const qreal to = at < text.size() ? ruler().xOf(row, text, at + 1) : from + fontMetrics().averageCharWidth();
    const int left = textLeft() - horizontalScrollBar()->value();
    return QRect(QPoint(left + int(std::floor(from)), (row - firstShownRow()) * rowHeight()),
                 QSize(std::max(int(std::ceil(to - from)), 1), rowHeight()));
}

int ComparePane::columnAt(int row, int x)
{
    if (row < 0 || row >= rowCount())
        return 0;
    return int(ruler().offsetAt(row, m_rows[std::size_t(row)].text, x - textLeft() + horizontalScrollBar()->value()));
}

void ComparePane::selectAll()
{
    if (rowCount() > 0)
        selectRows(0, rowCount() - 1);
}

bool ComparePane::isSelected(int row) const
{
    return m_anchor >= 0 && row >= std::min(m_anchor, m_active) && row <= std::max(m_anchor, m_active);
}

QString ComparePane::selectedText() const
{
    QStringList lines;
    if (m_anchor < 0 || rowCount() == 0)
        return {};
    for (int row = std::min(m_anchor, m_active); row <= std::max(m_anchor, m_active); ++row) {
        if (lineNumberAt(row) != 0)
            lines << rowText(row);
    }
    return lines.join(QLatin1Char('\n'));
}

void ComparePane::copy() const
{
    if (m_anchor >= 0)
        QGuiApplication::clipboard()->setText(selectedText());
}

int ComparePane::rowAt(int y) const
{
    return std::clamp(firstShownRow() + y / rowHeight(), 0, std::max(rowCount() - 1, 0));
}

void ComparePane::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || rowCount() == 0)
        return QAbstractScrollArea::mousePressEvent(event);
    const int row = rowAt(int(event->position().y()));
    selectRows(event->modifiers() & Qt::ShiftModifier && m_anchor >= 0 ? m_anchor : row, row);
}

void ComparePane::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_anchor < 0)
        return QAbstractScrollArea::mouseMoveEvent(event);
    selectRows(m_anchor, rowAt(int(event->position().y())));
}

void ComparePane::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::SelectAll)
        selectAll();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

int ComparePane::rowHeight() const
{
    return std::max(fontMetrics().lineSpacing(), 1);
}

// The line numbers, then a column for the signs.
int ComparePane::marginWidth() const
{
    const QFontMetrics metrics = fontMetrics();
    return 3 * kMarginPadding + metrics.horizontalAdvance(QLatin1Char('9')) * m_digits
           + std::max({metrics.horizontalAdvance(QLatin1Char('-')), metrics.horizontalAdvance(QLatin1Char('+')),
                       metrics.horizontalAdvance(QLatin1Char('~'))});
}

// Scrolled a row at a time downwards, a pixel at a time sideways, as far as
// the widest row known: until a row is laid out, its width is guessed from
// its length.
void ComparePane::updateScrollBars()
{
    const int shownRows = std::max(viewport()->height() / rowHeight(), 1);
    verticalScrollBar()->setRange(0, std::max(rowCount() - shownRows, 0));
    verticalScrollBar()->setPageStep(shownRows);
    verticalScrollBar()->setSingleStep(1);
    const int textWidth = std::max(viewport()->width() - marginWidth() - kMarginPadding, 1);
    const int widest
        = std::max(m_widest, int(std::min<std::size_t>(m_longestRow, 1'000'000)) * fontMetrics().averageCharWidth());
    horizontalScrollBar()->setRange(0, std::max(widest + kMarginPadding - textWidth, 0));
    horizontalScrollBar()->setPageStep(textWidth);
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 2);
}

void ComparePane::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ComparePane::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_widest = 0;
        m_ruler.reset();
        updateScrollBars();
    }
}

int ComparePane::textLeft() const
{
    return marginWidth() + kMarginPadding;
}

void ComparePane::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const int height = rowHeight();
    const int textLeft = this->textLeft();
    const int first = firstShownRow();
    const int widestBefore = m_widest;
    for (int row = first; row < rowCount(); ++row) {
        const int top = (row - first) * height;
        if (top > event->rect().bottom())
            break;
        paintRow(painter, row, top, textLeft);
        paintMargin(painter, row, top);
    }
    if (m_widest > widestBefore)
        QMetaObject::invokeMethod(this, &ComparePane::updateScrollBars, Qt::QueuedConnection);
}

void ComparePane::paintRow(QPainter &painter, int row, int top, int textLeft)
{
    const Row &shown = m_rows[std::size_t(row)];
    const QPalette &colors = palette();
    const int height = rowHeight();
    // A filler row stands where the other side has a line: it takes the
    // window's colour, as no text is there.
    const bool selected = isSelected(row);
    if (selected)
        painter.fillRect(QRect(0, top, viewport()->width(), height), colors.color(QPalette::Highlight));
    else if (shown.kind != DiffKind::Equal)
        painter.fillRect(QRect(0, top, viewport()->width(), height), tinted(colors, hueOf(shown.kind), kLineTint));
    else if (shown.line == 0)
        painter.fillRect(QRect(0, top, viewport()->width(), height), colors.color(QPalette::Window));
    if (shown.text.empty())
        return;
    // Only the characters in sight are laid out: a row may be a million long.
    const qreal scrolled = horizontalScrollBar()->value();
    const qreal textWidth = viewport()->width() - textLeft;
    RowRuler &measure = ruler();
    m_widest = std::max(m_widest, int(std::ceil(measure.width(row, shown.text))));
    const RowRuler::Run run = measure.inSight(row, shown.text, scrolled, scrolled + textWidth);
    if (run.start == run.end)
        return;
    QTextLayout layout(stringOf(shown.text.substr(run.start, run.end - run.start)), font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabs(tabStopsFrom(run.x, scrolled + textWidth));
    option.setTabStopDistance(m_tabStop);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    const qreal left = textLeft - scrolled + run.x;
    painter.save();
    painter.setClipRect(QRect(textLeft - kMarginPadding, top, viewport()->width(), height));
    if (shown.chars && !selected) {
        const QColor strong = tinted(colors, hueOf(shown.kind), kCharTint);
        for (const CharSpan &span : *shown.chars) {
            const std::size_t start = std::clamp(span.start, run.start, run.end);
            const std::size_t end = std::clamp(span.start + span.length, run.start, run.end);
            if (start == end)
                continue;
            const qreal from = line.cursorToX(int(start - run.start));
            const qreal to = line.cursorToX(int(end - run.start));
            painter.fillRect(QRectF(left + from, top, to - from, height), strong);
        }
    }
    painter.setPen(colors.color(selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(&painter, QPointF(left, top));
    painter.restore();
}

// The row's tab stops up to `right`, counted from a part of it that starts at x.
QList<QTextOption::Tab> ComparePane::tabStopsFrom(qreal x, qreal right) const
{
    QList<QTextOption::Tab> stops;
    for (qreal stop = (std::floor(x / m_tabStop) + 1) * m_tabStop; stop <= right + m_tabStop; stop += m_tabStop)
        stops.append(QTextOption::Tab(stop - x, QTextOption::LeftTab));
    return stops;
}

RowRuler &ComparePane::ruler()
{
    if (!m_ruler)
        m_ruler.emplace(font(), m_tabStop);
    return *m_ruler;
}

void ComparePane::paintMargin(QPainter &painter, int row, int top)
{
    const QPalette &colors = palette();
    const QFontMetrics metrics = fontMetrics();
    const int height = rowHeight();
    const int width = marginWidth();
    const DiffKind kind = m_rows[std::size_t(row)].kind;
    painter.fillRect(QRect(0, top, width, height), kind == DiffKind::Equal
                                                       ? colors.color(QPalette::Window)
                                                       : tinted(colors, hueOf(kind), kLineTint));
    const int numbersRight = kMarginPadding + metrics.horizontalAdvance(QLatin1Char('9')) * m_digits;
    const int signLeft = numbersRight + kMarginPadding;
    painter.setPen(colors.color(QPalette::WindowText));
    if (const int line = lineNumberAt(row))
        painter.drawText(QRect(0, top, numbersRight, height), Qt::AlignRight | Qt::AlignVCenter, QString::number(line));
    painter.drawText(QRect(signLeft, top, width - signLeft - kMarginPadding, height), Qt::AlignCenter, signAt(row));
}

struct CompareWindow::Result
{
    QString oldText;
    QString newText;
    std::vector<std::u16string_view> oldLines;
    std::vector<std::u16string_view> newLines;
    TextDiff diff;
};

namespace {

// A thread of its own rather than a pool's: the comparison is one long task.
class ComparingThread : public QThread
{
public:
    explicit ComparingThread(std::shared_ptr<CompareWindow::Result> result)
        : m_result(std::move(result))
    {
    }

protected:
    void run() override
    {
        CompareWindow::Result &result = *m_result;
        result.oldLines = splitEditorLines(viewOf(result.oldText));
        result.newLines = splitEditorLines(viewOf(result.newText));
        result.diff = diffTexts(result.oldLines, result.newLines);
    }

private:
    std::shared_ptr<CompareWindow::Result> m_result;
};

} // namespace

CompareWindow *CompareWindow::open(QPlainTextEdit *editor, ComparedTexts texts, CompareOpening opening)
{
    auto *window = new CompareWindow(editor->window(), std::move(texts));
    for (ComparePane *pane : {window->m_oldPane, window->m_newPane}) {
        pane->setFont(editor->font());
        pane->setTabStopDistance(editor->tabStopDistance());
    }
    if (opening.followsEditor)
        window->follow(editor);
    placeBeside(window, editor->window(), opening.stepsDown);
    window->show();
    return window;
}

CompareWindow::CompareWindow(QWidget *mainWindow, ComparedTexts texts)
    : QWidget(mainWindow, Qt::Window)
    , m_texts(std::move(texts))
    , m_summary(new QLabel(tr("Comparing..."), this))
    , m_oldHeading(new QLabel(m_texts.oldHeading, this))
    , m_newHeading(new QLabel(m_texts.newHeading, this))
    , m_oldPane(new ComparePane(this))
    , m_newPane(new ComparePane(this))
    , m_previous(new QPushButton(tr("Previous Change"), this))
    , m_next(new QPushButton(tr("Next Change"), this))
    , m_editorPause(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_texts.title);
    if (mainWindow)
        setFont(mainWindow->font());
    m_summary->setObjectName(QStringLiteral("CompareSummary"));
    m_oldHeading->setObjectName(QStringLiteral("OldHeading"));
    m_newHeading->setObjectName(QStringLiteral("NewHeading"));
    m_oldPane->setObjectName(QStringLiteral("OldPane"));
    m_newPane->setObjectName(QStringLiteral("NewPane"));
    m_oldPane->setAccessibleName(m_texts.oldHeading);
    m_newPane->setAccessibleName(m_texts.newHeading);
    m_previous->setObjectName(QStringLiteral("PreviousChange"));
    m_next->setObjectName(QStringLiteral("NextChange"));

    auto *panes = new QGridLayout;
    panes->addWidget(m_oldHeading, 0, 0);
    panes->addWidget(m_newHeading, 0, 1);
    panes->addWidget(m_oldPane, 1, 0);
    panes->addWidget(m_newPane, 1, 1);
    auto *close = new QPushButton(tr("Close"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addLayout(panes, 1);
    layout->addLayout(buttons);

    // The keys work wherever the focus is in the window.
    const auto addKey = [this](const QKeySequence &key, auto slot) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addKey(QKeySequence(Qt::Key_F7), &CompareWindow::showNextChange);
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F7), &CompareWindow::showPreviousChange);
    addKey(QKeySequence(Qt::Key_Escape), &QWidget::close);
    connect(m_next, &QPushButton::clicked, this, &CompareWindow::showNextChange);
    connect(m_previous, &QPushButton::clicked, this, &CompareWindow::showPreviousChange);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // Filler rows make both sides equally long: one scroll position fits
    // both. Sideways, the side with the shorter lines stops first, without
    // holding the other back.
    for (auto [from, to] : {std::pair(m_oldPane, m_newPane), std::pair(m_newPane, m_oldPane)}) {
        for (auto bar : {&QAbstractScrollArea::verticalScrollBar, &QAbstractScrollArea::horizontalScrollBar}) {
            QScrollBar *follower = (to->*bar)();
            connect((from->*bar)(), &QScrollBar::valueChanged, this, [this, follower](int value) {
                if (m_scrolling)
                    return;
                const QScopedValueRollback scrolling(m_scrolling, true);
                follower->setValue(value);
            });
        }
    }
    updateButtons();
    resize(1000, 640);
    startComparing();
}

CompareWindow::~CompareWindow() = default;

// Not restarted by each edit: while the author types on, the window still
// catches up every moment. Only the timer runs per keystroke; the text is
// taken once the moment is over.
void CompareWindow::follow(QPlainTextEdit *editor)
{
    m_editor = editor;
    m_editorPause->setSingleShot(true);
    m_editorPause->setInterval(kFollowEditsMs);
    connect(m_editorPause, &QTimer::timeout, this, &CompareWindow::compareEditorText);
    connect(editor->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_editorPause->isActive())
            m_editorPause->start();
    });
}

void CompareWindow::compareEditorText()
{
    if (!m_editor)
        return;
    m_texts.newText = m_editor->document()->toRawText();
    startComparing();
}

// The thread holds its own share of the texts: a window closed meanwhile
// leaves it to finish and go. One comparison runs at a time; edits made
// meanwhile are compared when it ends.
void CompareWindow::startComparing()
{
    if (m_comparing) {
        m_compareAgain = true;
        return;
    }
    m_comparing = true;
    auto result = std::make_shared<Result>();
    result->oldText = m_texts.oldText;
    result->newText = m_texts.newText;
    auto *thread = new ComparingThread(result);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, result] {
        m_comparing = false;
        takeResult(result);
        if (std::exchange(m_compareAgain, false))
            startComparing();
    });
    thread->start();
}

// Each side's rows, block by block: a changed block pairs lines row by row,
// and the shorter side takes filler rows after its lines.
void CompareWindow::takeResult(std::shared_ptr<Result> result)
{
    // The rows shown view the texts of the result before until they are replaced.
    const std::shared_ptr<Result> shown = std::exchange(m_result, std::move(result));
    const bool first = !shown;
    m_changeRows.clear();
    const TextDiff &diff = m_result->diff;
    std::vector<ComparePane::Row> oldRows;
    std::vector<ComparePane::Row> newRows;
    const auto lineRow = [](const std::vector<std::u16string_view> &lines, std::size_t line, DiffKind kind,
                            const std::vector<CharSpan> *chars) {
        return ComparePane::Row{int(line + 1), kind, chars, lines[line]};
    };
    for (const DiffBlock &block : diff.blocks) {
        if (block.kind != DiffKind::Equal)
            m_changeRows.push_back(int(oldRows.size()));
        const std::size_t rowCount = std::max(block.oldLines.count, block.newLines.count);
        for (std::size_t i = 0; i < rowCount; ++i) {
            const bool paired = block.kind == DiffKind::Equal
                                || (block.kind == DiffKind::Changed
                                    && i < std::min(block.oldLines.count, block.newLines.count));
            const bool compared = paired && i < block.linePairs.size() && block.linePairs[i].charsCompared;
            const DiffKind pairKind = block.kind == DiffKind::Equal ? DiffKind::Equal : DiffKind::Changed;
            oldRows.push_back(i < block.oldLines.count
                                  ? lineRow(m_result->oldLines, block.oldLines.start + i,
                                            paired ? pairKind : DiffKind::Removed,
                                            compared ? &block.linePairs[i].oldChars : nullptr)
                                  : ComparePane::Row{});
            newRows.push_back(i < block.newLines.count
                                  ? lineRow(m_result->newLines, block.newLines.start + i,
                                            paired ? pairKind : DiffKind::Added,
                                            compared ? &block.linePairs[i].newChars : nullptr)
                                  : ComparePane::Row{});
        }
    }
    m_oldPane->setRows(std::move(oldRows));
    m_newPane->setRows(std::move(newRows));
    m_summary->setText(differenceSummary(diff));
    // Compared again, the window stays where the author was looking.
    if (first && !m_changeRows.empty())
        showChange(0);
    else
        m_current = lastChangeAbove(m_oldPane->firstShownRow() + kLinesAboveChange);
    updateButtons();
    emit compared();
}

// The last change that starts at `row` or above it; -1 when none does.
int CompareWindow::lastChangeAbove(int row) const
{
    return int(std::upper_bound(m_changeRows.begin(), m_changeRows.end(), row) - m_changeRows.begin()) - 1;
}

void CompareWindow::showNextChange()
{
    if (m_current + 1 < int(m_changeRows.size()))
        showChange(m_current + 1);
}

void CompareWindow::showPreviousChange()
{
    if (m_current > 0)
        showChange(m_current - 1);
}

// The change comes to the top of both panes, below a few lines that show
// where it is.
void CompareWindow::showChange(int change)
{
    m_current = change;
    const int row = m_changeRows[std::size_t(change)];
    for (ComparePane *pane : {m_oldPane, m_newPane})
        pane->showRowAtTop(std::max(row - kLinesAboveChange, 0));
    updateButtons();
}

void CompareWindow::updateButtons()
{
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < int(m_changeRows.size()));
}

} // namespace quellmark

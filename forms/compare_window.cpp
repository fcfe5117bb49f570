#include "compare_window.h"

#include <algorithm>

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QVBoxLayout>

namespace quellmark {

namespace {

constexpr int kMarginPadding = 4;
// Lines shown above a change brought into view, to show where it is.
constexpr int kLinesAboveChange = 3;

std::u16string_view viewOf(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

QString stringOf(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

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

int digitCount(int number)
{
    int digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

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

class ComparePane::Margin : public QWidget
{
public:
    explicit Margin(ComparePane *pane)
        : QWidget(pane)
        , m_pane(pane)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override { m_pane->paintMargin(event); }

private:
    ComparePane *m_pane;
};

ComparePane::ComparePane(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_margin(new Margin(this))
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy != 0)
            m_margin->scroll(0, dy);
        else
            m_margin->update(0, rect.y(), m_margin->width(), rect.height());
    });
    setViewportMargins(marginWidth(), 0, 0, 0);
}

void ComparePane::setRows(const QString &text, std::vector<Row> rows)
{
    m_rows = std::move(rows);
    int lastLine = 1;
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row) {
        if (row->line != 0) {
            lastLine = row->line;
            break;
        }
    }
    m_digits = digitCount(lastLine);
    setViewportMargins(marginWidth(), 0, 0, 0);
    placeMargin();
    setPlainText(text);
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
    return firstVisibleBlock().blockNumber();
}

// The line numbers, then a column for the signs.
int ComparePane::marginWidth() const
{
    const QFontMetrics metrics = fontMetrics();
    return 3 * kMarginPadding + metrics.horizontalAdvance(QLatin1Char('9')) * m_digits
           + std::max({metrics.horizontalAdvance(QLatin1Char('-')), metrics.horizontalAdvance(QLatin1Char('+')),
                       metrics.horizontalAdvance(QLatin1Char('~'))});
}

void ComparePane::placeMargin()
{
    const QRect inside = contentsRect();
    m_margin->setGeometry(inside.left(), inside.top(), marginWidth(), inside.height());
}

void ComparePane::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    placeMargin();
}

void ComparePane::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        setViewportMargins(marginWidth(), 0, 0, 0);
        placeMargin();
    }
}

// Only the rows in sight are tinted, whatever the length of the texts.
void ComparePane::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(viewport());
        const QPalette &colors = palette();
        const QPointF offset = contentOffset();
        const int width = viewport()->width();
        for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
            const QRectF bounds = blockBoundingGeometry(block).translated(offset);
            if (bounds.top() > event->rect().bottom())
                break;
            const std::size_t index = std::size_t(block.blockNumber());
            if (index >= m_rows.size() || m_rows[index].kind == DiffKind::Equal)
                continue;
            const Row &row = m_rows[index];
            painter.fillRect(QRectF(0, bounds.top(), width, bounds.height()), tinted(colors, hueOf(row.kind), kLineTint));
            if (!row.chars || !block.layout() || block.layout()->lineCount() == 0)
                continue;
            const QTextLine line = block.layout()->lineAt(0);
            const QColor strong = tinted(colors, hueOf(row.kind), kCharTint);
            for (const CharSpan &span : *row.chars) {
                const qreal left = line.cursorToX(int(span.start));
                const qreal right = line.cursorToX(int(span.start + span.length));
                painter.fillRect(QRectF(bounds.left() + left, bounds.top(), right - left, bounds.height()), strong);
            }
        }
    }
    QPlainTextEdit::paintEvent(event);
}

void ComparePane::paintMargin(QPaintEvent *event)
{
    QPainter painter(m_margin);
    const QPalette &colors = palette();
    painter.fillRect(event->rect(), colors.color(QPalette::Window));
    const QFontMetrics metrics = fontMetrics();
    const int numbersRight = kMarginPadding + metrics.horizontalAdvance(QLatin1Char('9')) * m_digits;
    const int signLeft = numbersRight + kMarginPadding;
    const int signWidth = m_margin->width() - signLeft - kMarginPadding;
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > event->rect().bottom())
            break;
        const int row = block.blockNumber();
        const int top = int(bounds.top());
        const int height = metrics.height();
        const DiffKind kind = std::size_t(row) < m_rows.size() ? m_rows[std::size_t(row)].kind : DiffKind::Equal;
        if (kind != DiffKind::Equal)
            painter.fillRect(QRect(0, top, m_margin->width(), int(bounds.height())), tinted(colors, hueOf(kind), kLineTint));
        painter.setPen(colors.color(QPalette::WindowText));
        if (const int line = lineNumberAt(row))
            painter.drawText(QRect(0, top, numbersRight, height), Qt::AlignRight, QString::number(line));
        painter.drawText(QRect(signLeft, top, signWidth, height), Qt::AlignHCenter, signAt(row));
    }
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

CompareWindow *CompareWindow::open(QPlainTextEdit *editor, ComparedTexts texts)
{
    auto *window = new CompareWindow(editor->window(), std::move(texts));
    for (ComparePane *pane : {window->m_oldPane, window->m_newPane}) {
        pane->setFont(editor->font());
        pane->setTabStopDistance(editor->tabStopDistance());
    }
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

    // Filler rows make both sides equally long: one scroll position fits both.
    for (auto [from, to] : {std::pair(m_oldPane, m_newPane), std::pair(m_newPane, m_oldPane)}) {
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(), &QScrollBar::setValue);
        connect(from->horizontalScrollBar(), &QScrollBar::valueChanged, to->horizontalScrollBar(),
                &QScrollBar::setValue);
    }
    updateButtons();
    resize(1000, 640);
    startComparing();
}

CompareWindow::~CompareWindow() = default;

// The thread holds its own share of the texts: a window closed meanwhile
// leaves it to finish and go.
void CompareWindow::startComparing()
{
    auto result = std::make_shared<Result>();
    result->oldText = m_texts.oldText;
    result->newText = m_texts.newText;
    auto *thread = new ComparingThread(result);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, result] { takeResult(result); });
    thread->start();
}

// Each side's rows, block by block: a changed block pairs lines row by row,
// and the shorter side takes filler rows after its lines.
void CompareWindow::takeResult(std::shared_ptr<Result> result)
{
    m_result = std::move(result);
    const TextDiff &diff = m_result->diff;
    std::vector<ComparePane::Row> oldRows;
    std::vector<ComparePane::Row> newRows;
    QString oldText;
    QString newText;
    oldText.reserve(m_result->oldText.size() + 1);
    newText.reserve(m_result->newText.size() + 1);
    const auto addRow = [](QString &text, std::vector<ComparePane::Row> &rows,
                           const std::vector<std::u16string_view> &lines, std::size_t line, DiffKind kind,
                           const std::vector<CharSpan> *chars) {
        if (!rows.empty())
            text += QLatin1Char('\n');
        text += stringOf(lines[line]);
        rows.push_back({int(line + 1), kind, chars});
    };
    const auto addFiller = [](QString &text, std::vector<ComparePane::Row> &rows) {
        if (!rows.empty())
            text += QLatin1Char('\n');
        rows.push_back({});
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
            if (i < block.oldLines.count)
                addRow(oldText, oldRows, m_result->oldLines, block.oldLines.start + i,
                       paired ? pairKind : DiffKind::Removed, compared ? &block.linePairs[i].oldChars : nullptr);
            else
                addFiller(oldText, oldRows);
            if (i < block.newLines.count)
                addRow(newText, newRows, m_result->newLines, block.newLines.start + i,
                       paired ? pairKind : DiffKind::Added, compared ? &block.linePairs[i].newChars : nullptr);
            else
                addFiller(newText, newRows);
        }
    }
    m_oldPane->setRows(oldText, std::move(oldRows));
    m_newPane->setRows(newText, std::move(newRows));
    m_summary->setText(differenceSummary(diff));
    if (!m_changeRows.empty())
        showChange(0);
    updateButtons();
    emit compared();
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
// where it is, and the caret to its first row.
void CompareWindow::showChange(int change)
{
    m_current = change;
    const int row = m_changeRows[std::size_t(change)];
    for (ComparePane *pane : {m_oldPane, m_newPane}) {
        pane->setTextCursor(QTextCursor(pane->document()->findBlockByNumber(row)));
        pane->verticalScrollBar()->setValue(std::max(row - kLinesAboveChange, 0));
    }
    updateButtons();
}

void CompareWindow::updateButtons()
{
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < int(m_changeRows.size()));
}

} // namespace quellmark

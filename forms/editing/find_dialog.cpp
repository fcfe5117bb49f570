/*
 * Builds the find and replace dialog and turns its buttons into requests; the searching happens
 * elsewhere. A click runs a private request method, which has the query checked and emits its
 * signal only when that passes. The signals carry at most a direction, so a receiver reads the
 * text, options and replacement through the getters. What came of a search returns through
 * showResult, into the same label that shows why a query was refused.
 */
#include "find_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "clear_placement.h"

using namespace quellmark;

namespace {

// Hands the widget back with its own type, so that a member can be created and named within the
// initializer list.
template<typename T>
T *namedWidget(T *widget, const char *name)
{
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

} // namespace

FindDialog::FindDialog(QWidget *parent)
    : QDialog(parent)
    , m_findText(namedWidget(new QLineEdit(this), "findText"))
    , m_replaceText(namedWidget(new QLineEdit(this), "replaceText"))
    , m_matchCase(namedWidget(new QCheckBox(tr("Match case"), this), "matchCase"))
    , m_wholeWords(namedWidget(new QCheckBox(tr("Whole words"), this), "wholeWords"))
    , m_regularExpression(namedWidget(new QCheckBox(tr("Regular expression"), this), "regularExpression"))
    , m_allSections(namedWidget(new QCheckBox(tr("Search all sections"), this), "allSections"))
    , m_result(namedWidget(new QLabel(this), "result"))
{
    setWindowTitle(tr("Find and Replace"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(tr("Find:"), this), 0, 0);
    fields->addWidget(m_findText, 0, 1);
    fields->addWidget(new QLabel(tr("Replace with:"), this), 1, 0);
    fields->addWidget(m_replaceText, 1, 1);
    fields->addWidget(m_matchCase, 2, 1);
    fields->addWidget(m_wholeWords, 3, 1);
    fields->addWidget(m_regularExpression, 4, 1);
    fields->addWidget(m_allSections, 5, 1);
    fields->addWidget(m_result, 6, 0, 1, 2);
    // The empty row below takes the spare height, which keeps the fields together at the top.
    fields->setRowStretch(7, 1);

    QPushButton *findNext = addButton(tr("Find Next"), "findNextButton", &FindDialog::requestFindNext);
    // Enter in the text fields finds the next match.
    findNext->setDefault(true);
    auto *close = namedWidget(new QPushButton(tr("Close"), this), "closeButton");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(findNext);
    buttons->addWidget(addButton(tr("Find Previous"), "findPreviousButton", &FindDialog::requestFindPrevious));
    buttons->addWidget(addButton(tr("Replace"), "replaceButton", &FindDialog::requestReplace));
    buttons->addWidget(addButton(tr("Replace All"), "replaceAllButton", &FindDialog::requestReplaceAll));
    buttons->addWidget(close);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

QPushButton *FindDialog::addButton(const QString &text, const char *name, void (FindDialog::*request)())
{
    auto *button = namedWidget(new QPushButton(text, this), name);
    // An auto-default button becomes the default while it has the focus; without that, Enter stays
    // with Find Next.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, request);
    return button;
}

SearchQuery FindDialog::query() const
{
    // Filled by position: text, case, whole words, regular expression. Two flags swapped would
    // still compile.
    return {m_findText->text(), m_matchCase->isChecked(), m_wholeWords->isChecked(), m_regularExpression->isChecked()};
}

QString FindDialog::replacement() const
{
    return m_replaceText->text();
}

bool FindDialog::allSections() const
{
    return m_allSections->isChecked();
}

void FindDialog::showForFind()
{
    showReady(m_findText);
}

void FindDialog::showForReplace()
{
    // With nothing to find yet, typing starts in the find field; once that holds text, in the
    // replacement.
    showReady(m_findText->text().isEmpty() ? m_findText : m_replaceText);
}

void FindDialog::showReady(QLineEdit *field)
{
    show();
    raise();
    activateWindow();
    field->setFocus();
    field->selectAll();
}

bool FindDialog::checkQuery()
{
    const QString problem = TextSearch(query()).problem();
    // An empty problem means the query can be searched for; showing it as well clears the reason
    // or result left from before.
    showResult(problem);
    return problem.isEmpty();
}

void FindDialog::showResult(const QString &text)
{
    m_result->setText(text);
}

// Within the screen that shows the area.
void FindDialog::stayClearOf(const QRect &area)
{
    if (!isVisible())
        return;
    // Null when the area's centre lies on no screen; the dialog's own screen then serves.
    const QScreen *screen = QGuiApplication::screenAt(area.center());
    // The frame includes the title bar and borders, and move() places the frame's corner too, so
    // the two agree.
    const QRect frame = frameGeometry();
    const QRect placed = placedClearOf(frame, area, (screen ? screen : this->screen())->availableGeometry());
    if (placed != frame)
        move(placed.topLeft());
}

void FindDialog::requestFindNext()
{
    if (checkQuery())
        emit findRequested(SearchDirection::Forward);
}

void FindDialog::requestFindPrevious()
{
    if (checkQuery())
        emit findRequested(SearchDirection::Backward);
}

void FindDialog::requestReplace()
{
    if (checkQuery())
        emit replaceRequested();
}

void FindDialog::requestReplaceAll()
{
    if (checkQuery())
        emit replaceAllRequested();
}

#pragma once

#include <QDialog>

#include "text_search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Find and replace, beside the window: it only asks, and says what came of
// it; the window searches. A query that cannot be searched for is refused
// here, with the reason.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FindDialog(QWidget *parent = nullptr);

    quellmark::SearchQuery query() const;
    QString replacement() const;
    bool allSections() const;

    // Shows the dialog, ready to type what to find or what to replace it with.
    void showForFind();
    void showForReplace();

    // Whether the query can be searched for; shows the reason when not.
    bool checkQuery();
    void showResult(const QString &text);
    // Moves the dialog, when it is on screen, so that it leaves `area`
    // (in global coordinates) uncovered.
    void stayClearOf(const QRect &area);

signals:
    void findRequested(quellmark::SearchDirection direction);
    void replaceRequested();
    void replaceAllRequested();

private:
    QPushButton *addButton(const QString &text, const char *name, void (FindDialog::*request)());
    void requestFindNext();
    void requestFindPrevious();
    void requestReplace();
    void requestReplaceAll();
    void showReady(QLineEdit *field);

    QLineEdit *m_findText;
    QLineEdit *m_replaceText;
    QCheckBox *m_matchCase;
    QCheckBox *m_wholeWords;
    QCheckBox *m_regularExpression;
    QCheckBox *m_allSections;
    QLabel *m_result;
};

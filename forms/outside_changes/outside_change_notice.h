#pragma once

#include <QFrame>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class SectionEditor;

namespace quellmark {

// A bar that lies over the top of another widget, its host's area, to say
// what another program did to a file: it never changes the size or place of
// what it covers, and showing it takes no focus. The section editors under it
// begin their text below it.
class OutsideChangeNotice : public QFrame
{
    Q_OBJECT

public:
    enum class Offer { ReloadOrKeep, Dismiss };

    // Lies over `area`, a child of `parent` or `parent` itself.
    OutsideChangeNotice(QWidget *parent, QWidget *area);

    void showMessage(const QString &message, Offer offer);
    void setVisible(bool visible) override;

signals:
    void reloadChosen();
    void keepChosen();
    // The author asks to see the file's text beside the edits; the notice stays.
    void compareChosen();
    // Shown or hidden, by a change or by the author's answer.
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *addButton(const QString &text);
    void place();
    void arrange(int width);
    void makeRoom();

    QWidget *m_area;
    QList<SectionEditor *> m_covered;
    QBoxLayout *m_layout;
    QHBoxLayout *m_buttons;
    QLabel *m_message;
    QPushButton *m_reload;
    QPushButton *m_keep;
    QPushButton *m_compare;
    QPushButton *m_dismiss;
};

} // namespace quellmark

#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>

class QLabel;
class QTimer;

namespace quellmark {

// Says, while the program leaves, how much of the local history is still
// to be written ("Keeping the local history: 12 MB left"), and offers to
// leave at once. Accepted once the history holds everything; rejected when
// the author leaves at once.
class LeavingWindow : public QDialog
{
    Q_OBJECT

public:
    using BytesLeft = std::function<std::uint64_t()>;

    LeavingWindow(QWidget *parent, BytesLeft bytesLeft);

    static QString leftText(std::uint64_t bytes);

private:
    void showLeft();

    BytesLeft m_bytesLeft;
    QLabel *m_left;
    QTimer *m_update;
};

} // namespace quellmark

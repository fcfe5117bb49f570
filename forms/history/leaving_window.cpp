/*
 * Shows a dialog whose label tells how much is still unwritten. It asks m_bytesLeft once at
 * construction and then at every tick of a timer, and Leave Now rejects the dialog.
 */
#include "leaving_window.h"

#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quellmark {

namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;
constexpr int kUpdateMs = 250;

} // namespace

LeavingWindow::LeavingWindow(QWidget *parent, BytesLeft bytesLeft)
    : QDialog(parent)
    , m_bytesLeft(std::move(bytesLeft))
    , m_left(new QLabel(this))
    , m_update(new QTimer(this))
{
    setWindowTitle(QApplication::applicationDisplayName());
    setObjectName(QStringLiteral("leavingWindow"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *leave = buttons->addButton(tr("Leave Now"), QDialogButtonBox::RejectRole);
    leave->setObjectName(QStringLiteral("leaveNow"));
    leave->setToolTip(tr("What is not written yet stays out of the local history; the copies of dropped edits "
                         "stay for the next start"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_left);
    layout->addWidget(buttons);
    connect(m_update, &QTimer::timeout, this, &LeavingWindow::showLeft);
    m_update->start(kUpdateMs);
    // The first tick comes only after kUpdateMs: without this call the label would start out
    // empty.
    showLeft();
}

// Whole megabytes, rounded up: "0 MB left" would not be waited for.
QString LeavingWindow::leftText(std::uint64_t bytes)
{
    // One byte gives (1 + 1048575) / 1048576 = 1, and 1048577 bytes give 2. Zero bytes give 0,
    // which the max below lifts to 1.
    const std::uint64_t megabytes = (bytes + kMegabyte - 1) / kMegabyte;
    return tr("Keeping the local history: %1 MB left").arg(std::max<std::uint64_t>(megabytes, 1));
}

void LeavingWindow::showLeft()
{
    m_left->setText(leftText(m_bytesLeft()));
}

} // namespace quellmark

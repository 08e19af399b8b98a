// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/aimnotice.h"

#include "ui/qtext.h"

#include <QEvent>
#include <QTimer>

namespace zoravek {

namespace {
    constexpr int kMargin = 4;
    constexpr int kShownMs = 4000;
} // namespace

AimNotice::AimNotice(QWidget& view)
    : QLabel(&view)
    , view_(view)
    , hide_(new QTimer(this))
{
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 210));
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setContentsMargins(4, 1, 4, 1);
    hide();
    hide_->setSingleShot(true);
    hide_->setInterval(kShownMs);
    connect(hide_, &QTimer::timeout, this, &QWidget::hide);
}

void AimNotice::Show(const std::string& text)
{
    setText(Q(text));
    Place();
    show();
    raise();
    hide_->start();
}

void AimNotice::KeepBelow(QWidget& entry)
{
    entry_ = &entry;
    entry.installEventFilter(this);
}

bool AimNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == entry_ && isVisible()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            Place();
            break;
        default:
            break;
        }
    }
    return false;
}

void AimNotice::Place()
{
    adjustSize();
    const int width = std::min(this->width(), view_.width() - 2 * kMargin);
    const bool entryOpen = entry_ && entry_->isVisible();
    const int top = entryOpen ? entry_->geometry().bottom() + 1 + kMargin : kMargin;
    setGeometry(view_.width() - kMargin - width, top, width, height());
}

} // namespace zoravek

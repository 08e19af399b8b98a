// SPDX-License-Identifier: GPL-3.0-or-later
#include "statuslabel.h"

#include "core/protocol.h"

#include <QFontMetrics>
#include <QPainter>

namespace zoravek {

namespace {
    // Clear of the button that ends the line, and of the azimuth before it.
    constexpr int kRightMargin = 4;
    constexpr int kGap = 12;
} // namespace

void StatusLabel::SetAside(const QString& text)
{
    if (text == aside_)
        return;
    aside_ = text;
    update();
}

QRect StatusLabel::AsideRect() const
{
    return contentsRect().adjusted(0, 0, -kRightMargin, 0);
}

QString StatusLabel::ShownAside() const
{
    if (aside_.isEmpty() || !text().startsWith(QString::fromStdString(text::AzimuthPrefix())))
        return {};
    const QFontMetrics metrics(font());
    const int needed = metrics.horizontalAdvance(text()) + kGap + metrics.horizontalAdvance(aside_);
    return needed <= AsideRect().width() ? aside_ : QString();
}

void StatusLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    const QString aside = ShownAside();
    if (aside.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(AsideRect(), Qt::AlignRight | Qt::AlignTop, aside);
}

} // namespace zoravek

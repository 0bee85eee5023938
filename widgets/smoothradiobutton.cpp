/*
 * Paints a radio button by hand: an antialiased ring, a dot when checked, then the label, each in
 * a colour field that applyColors or the owner fills. Check state and enabling are read from
 * QRadioButton at paint time, so no copy is kept.
 */
#include "smoothradiobutton.h"

#include "globals.h"

#include <QPainter>
#include <QPen>
#include <QStyle>

#include <algorithm>

SmoothRadioButton::SmoothRadioButton(const QString &text, QWidget *parent) : QRadioButton(text, parent) {}

SmoothRadioButton::~SmoothRadioButton() = default;

void SmoothRadioButton::applyColors(QWidget *widget, const QString &text, const QString &ring,
                                    const QString &fill, const QString &accent)
{
    auto *button = qobject_cast<SmoothRadioButton *>(widget);
    if (!button)
        return;
    button->textColor = QColor(text);
    button->ringColor = QColor(ring);
    button->fillColor = QColor(fill);
    button->dotColor = QColor(accent);
    button->hoverRingColor = QColor(accent);
    // Assigning the colours repaints nothing by itself, so a repaint is scheduled here.
    button->update();
}

void SmoothRadioButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Below scale 1 the ring and the gap keep their one-to-one sizes.
    const double s = std::max(1.0, uiScaleFactor);
    const int iw = std::max(1, style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this));
    const int ih = std::max(1, style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, this));
    const int gap = std::max(6, int(6 * s));
    // Centred vertically: a height of 24 and an indicator of 14 put the top at 5. The left inset
    // keeps the outer half of a one-pixel outline inside the widget.
    const QRectF ring(1.0, (height() - ih) / 2.0, iw, ih);

    QColor penColor = testAttribute(Qt::WA_UnderMouse) ? hoverRingColor : ringColor;
    if (!isEnabled())
        penColor.setAlpha(140);
    painter.setPen(QPen(penColor, s));
    painter.setBrush(fillColor);
    painter.drawEllipse(ring);

    if (isChecked()) {
        // An indicator of 14 gives a dot of 6.3; one of 8 would give 3.6 and is raised to 4.
        const double d = std::max(4.0, 0.45 * std::min(iw, ih));
        painter.setPen(Qt::NoPen);
        painter.setBrush(dotColor);
        painter.drawEllipse(QRectF(ring.center().x() - d / 2, ring.center().y() - d / 2, d, d));
    }

    QColor textPen = textColor;
    if (!isEnabled())
        textPen.setAlpha(140);
    painter.setPen(textPen);
    QRect textRect = rect();
    // With a 14-pixel ring at scale 1 the text starts at 15 + 6 = 21.
    textRect.setLeft(int(ring.right()) + gap);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
}

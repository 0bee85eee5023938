#include "crosshairinfowidget.h"

#include "chartscale.h"
#include "colorcontrast.h"
#include "kchartwidget.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The box is measured for every line it paints (see valueLines), the "--"
// volume line of an index on a minute period included; measuring fewer cut
// the last line off as soon as the text grew past the 225 px floor.
constexpr int PaintedLines = 12;

QString percentText(double value)
{
    return QString::number(value, 'f', 2) + QLatin1Char('%');
}

} // namespace

CrosshairInfoWidget::CrosshairInfoWidget(KChartWidget *chart, QWidget *parent)
    : QWidget(parent), chart(chart)
{
    setFixedSize(scaledPx(this, 120), scaledPx(this, 180));
    setMouseTracking(true);
    hide();
}

void CrosshairInfoWidget::setDockOffset(const QPoint &newOffset)
{
    offsetSet = true;
    offset = newOffset;
    if (isVisible())
        reposition();
}

void CrosshairInfoWidget::setFloatShares(double shares)
{
    floatShares = shares;
    updateBoxSize();
    update();
}

void CrosshairInfoWidget::setIndexIntradayMode(bool on)
{
    if (indexIntraday == on)
        return;
    indexIntraday = on;
    updateBoxSize();
    update();
}

void CrosshairInfoWidget::setIndexDailyMode(bool on)
{
    if (indexDaily == on)
        return;
    indexDaily = on;
    updateBoxSize();
    update();
}

void CrosshairInfoWidget::setThemeMode(int newTheme, const QColor &newBackground)
{
    theme = newTheme;
    if (newBackground.isValid())
        background = newBackground;
    update();
}

void CrosshairInfoWidget::onCrosshairChanged(QPointF pos, int mouseX)
{
    if (!chart)
        return;
    const int idx = int(pos.x());
    if (idx < 0 || mouseX < 0) {
        index = -1;
        lastMouseX = -1;
        hide();
        return;
    }
    index = idx;
    lastMouseX = mouseX;
    if (!offsetSet) {
        // First show: the plot's top-right corner.
        const int m = scaledPx(this, 2);
        const int plotWidth = std::max(0, chart->width() - chart->marginRight() - chart->marginLeft());
        offset = QPoint(std::max(m, plotWidth - m - width()), m);
        offsetSet = true;
    }
    reposition();
    updateBoxSize();
    show();
    update();
}

QPoint CrosshairInfoWidget::plotOrigin() const
{
    return QPoint(chart->marginLeft(), chart->marginTop());
}

void CrosshairInfoWidget::clampIntoPlot()
{
    if (!chart)
        return;
    const int left = chart->marginLeft();
    const int top = chart->marginTop();
    const int maxX = chart->width() - chart->marginRight() - width();
    const int maxY = chart->height() - chart->marginBottom() - height();
    // A box larger than the plot sits at its left or top edge.
    const int x = std::max(left, std::min(this->x(), std::max(left, maxX)));
    const int y = std::max(top, std::min(this->y(), std::max(top, maxY)));
    if (QPoint(x, y) != pos())
        move(x, y);
}

void CrosshairInfoWidget::reposition()
{
    if (!chart)
        return;
    // The offset stays what the user chose: a chart narrowed for a while
    // shows the box clamped, and widened again shows it where it was put.
    if (!dragging)
        move(plotOrigin() + offset);
    clampIntoPlot();
}

QFont CrosshairInfoWidget::valueFont() const
{
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setPointSizeF(scaledTextSize(this, 9));
    return font;
}

void CrosshairInfoWidget::updateBoxSize()
{
    ChartShow::KLineData bar;
    if (!chart || index < 0 || !chart->barAt(index, bar))
        return;
    const int rows = PaintedLines;
    const QFontMetrics fm(valueFont(), this);
    const int h = fm.height();
    const int wanted = std::max(scaledPx(this, 6) + scaledPx(this, 6) + h
                                    + (rows - 1) * (scaledPx(this, 2) + h),
                                scaledPx(this, 225));
    const int plotWidth = chart->width() - chart->marginRight() - chart->marginLeft();
    const int plotHeight = chart->height() - chart->marginBottom() - chart->marginTop();
    // Wide enough for every line whole (an index's prices and volumes pass
    // the design 120 px), as long as the plot has the room.
    int widest = scaledPx(this, 120);
    for (const CrosshairInfoLine &line : valueLines()) {
        widest = std::max(widest, scaledPx(this, 8) + fm.horizontalAdvance(line.label)
                                      + fm.horizontalAdvance(line.value) + scaledPx(this, 8));
    }
    const int w = std::min(widest, std::max(scaledPx(this, 40), plotWidth - scaledPx(this, 4)));
    const int ht = std::min(wanted, std::max(scaledPx(this, 40), plotHeight - scaledPx(this, 4)));
    if (QSize(w, ht) == size())
        return;
    setFixedSize(w, ht);
    // Placed anew from the offset: a narrower box clamped before may now fit.
    reposition();
}

bool CrosshairInfoWidget::useLightInk() const
{
    return theme == 1 || isLightBackground(background);
}

QColor CrosshairInfoWidget::boxFill() const
{
    return useLightInk() ? QColor(255, 255, 255, 235) : QColor(0, 0, 0, 180);
}

QColor CrosshairInfoWidget::boxGround() const
{
    // The fill over the chart's ground; a see-through chart is taken to lie
    // on a ground like the fill.
    const QColor fill = boxFill();
    const QColor under = background.isValid() && background.alpha() > 0
                             ? background.toRgb()
                             : (useLightInk() ? QColor(Qt::white) : QColor(Qt::black));
    const double a = fill.alphaF();
    const auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
    return QColor(mix(fill.red(), under.red()), mix(fill.green(), under.green()), mix(fill.blue(), under.blue()));
}

QColor CrosshairInfoWidget::inkOnBox(const QColor &colour) const
{
    // The colours are chosen for a dark box; on another ground they keep
    // their hue and take a shade that reads.
    return readableShade(colour, boxGround(), 4.5);
}

QVector<CrosshairInfoLine> CrosshairInfoWidget::valueLines() const
{
    ChartShow::KLineData bar;
    if (!chart || index < 0 || !chart->barAt(index, bar))
        return {};
    ChartShow::KLineData prevBar;
    const bool hasPrev = index > 0 && chart->barAt(index - 1, prevBar);
    const double prevClose = hasPrev ? prevBar.close : 0.0;

    const bool light = useLightInk();
    const QColor neutral = inkOnBox(light ? QColor(32, 32, 32) : QColor(255, 255, 255));
    // Without a previous bar the values count as rising.
    const QColor trend
        = inkOnBox(hasPrev && priceTrend(prevClose, bar.close) < 0 ? QColor(0, 255, 255) : QColor(Qt::red));

    const bool changeKnown = hasPrev && prevClose != 0;
    const double change = changeKnown ? (bar.close / prevClose - 1) * 100 : 0.0;
    const double amplitude = changeKnown ? (double(bar.high) - bar.low) / prevClose * 100 : 0.0;

    QString dateLine = bar.date;
    const QString weekday = weekdayName(bar.date);
    if (!weekday.isEmpty())
        dateLine += QLatin1Char(' ') + weekday;

    const bool sharesKnown = floatShares > 0;
    const QString none = QStringLiteral("--");
    return {
        {QString(), dateLine, neutral},
        {QStringLiteral("时间："), bar.time, neutral},
        {QStringLiteral("开盘价："), KChartWidget::priceText(bar.open), trend},
        {QStringLiteral("最高价："), KChartWidget::priceText(bar.high), trend},
        {QStringLiteral("最低价："), KChartWidget::priceText(bar.low), trend},
        {QStringLiteral("收盘价："), KChartWidget::priceText(bar.close), trend},
        {QStringLiteral("成交量："), formatVolume(quint64(std::max<qint64>(0, bar.volume)), indexIntraday, indexDaily),
         trend},
        {QStringLiteral("成交额："), bar.amount == 0 ? none : formatAmount(bar.amount, indexDaily), trend},
        {QStringLiteral("涨幅："), hasPrev ? percentText(change) : none, trend},
        {QStringLiteral("振幅："), hasPrev ? percentText(amplitude) : none, trend},
        {QStringLiteral("换手率："), sharesKnown ? percentText(double(bar.volume) / floatShares * 10000) : none,
         trend},
        {QStringLiteral("流通股："), sharesKnown ? formatShares(floatShares) : none, neutral},
    };
}

void CrosshairInfoWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging = true;
    pressGlobalPos = event->globalPos();
    pressBoxPos = pos();
    event->accept();
}

void CrosshairInfoWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging) {
        // Lets the chart's crosshair follow the mouse over the box.
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(pressBoxPos + (event->globalPos() - pressGlobalPos));
    clampIntoPlot();
    event->accept();
}

void CrosshairInfoWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging = false;
    if (!chart) {
        event->accept();
        return;
    }
    const int snap = scaledPx(this, 8);
    const int left = chart->marginLeft();
    const int top = chart->marginTop();
    const int right = chart->width() - chart->marginRight();
    const int bottom = chart->height() - chart->marginBottom();
    int x = this->x();
    int y = this->y();
    // The right and bottom edges win over the left and top.
    if (std::abs(x + width() - right) <= snap)
        x = right - width();
    else if (std::abs(x - left) <= snap)
        x = left;
    if (std::abs(y + height() - bottom) <= snap)
        y = bottom - height();
    else if (std::abs(y - top) <= snap)
        y = top;
    move(x, y);
    clampIntoPlot();
    const QPoint dropped = pos() - plotOrigin();
    // Let go where it was picked up, a clamped box keeps the place it was
    // given rather than taking the clamped one.
    if (offsetSet && pos() == pressBoxPos) {
        event->accept();
        return;
    }
    if (!offsetSet || dropped != offset) {
        offset = dropped;
        offsetSet = true;
        emit dockOffsetChanged(offset);
    }
    event->accept();
}

void CrosshairInfoWidget::paintEvent(QPaintEvent *)
{
    const QVector<CrosshairInfoLine> lines = valueLines();
    if (lines.isEmpty())
        return;

    const bool light = useLightInk();
    const QColor labelColor = inkOnBox(light ? QColor(96, 96, 96) : QColor(180, 180, 180));
    QColor frameColor = light ? QColor(150, 150, 150) : QColor(255, 0, 0);
    if (theme == 2)
        frameColor = QColor(QStringLiteral("#7A7A7A"));
    const QColor fill = boxFill();

    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(frameColor, 1, Qt::SolidLine));
    p.setBrush(fill);
    p.drawRect(0, 0, width() - 1, height() - 1);

    p.setFont(valueFont());
    const QFontMetrics fm = p.fontMetrics();
    const int x = scaledPx(this, 8);
    const int rightInset = scaledPx(this, 8);
    const int step = scaledPx(this, 2) + fm.height();
    int y = scaledPx(this, 6) + fm.ascent();
    for (const CrosshairInfoLine &line : lines) {
        const int available = width() - x - rightInset;
        if (available <= 0)
            continue;
        p.setPen(labelColor);
        p.drawText(x, y, line.label);
        const int labelWidth = fm.horizontalAdvance(line.label);
        QString value = line.value;
        if (available - labelWidth > 0)
            value = fm.elidedText(value, Qt::ElideRight, available - labelWidth);
        p.setPen(line.color);
        p.drawText(x + labelWidth, y, value);
        y += step;
    }
}

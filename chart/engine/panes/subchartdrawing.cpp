// The eight indicator drawings of a pane and their titles. Each draws the
// axis line, its title, its scale and levels, its series and last the
// crosshair, from the pane's state alone: nothing survives the paint.

#include "subchartwidget.h"

#include "chartscale.h"
#include "indicatorseries.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// Shared by the main_force_control legend and by the marks and bars that drawMainForce paints, so
// legend and drawing change colour together.
const QColor kOrange(QStringLiteral("#FF9900"));

// Two decimals, or the stand-in for a bar without a value.
QString value2(double v, const QString &missing)
{
    // Infinities count as missing too, not only NaN.
    return std::isfinite(v) ? QString::number(v, 'f', 2) : missing;
}

// A missing value reads as dashes in the RSI, MACD, mystery_fund and chip_follow titles and as
// 0.00 in the main_force_control, short_covering and tdw_top_bottom titles, where it looks the
// same as a real zero.
const QString kDashes = QStringLiteral("--");
const QString kZero = QStringLiteral("0.00");

} // namespace

// An index outside the bars gives 0 instead of reading past the list, so the title can ask for a
// bar that is not there. Volume in lots is widened to double before the factor of 100, so the
// product cannot overflow an integer: 25 lots give 2500.
double SubChartWidget::volumeValue(int i) const
{
    if (i < 0 || i >= bars.size())
        return 0;
    const ChartShow::KLineData &b = bars[i];
    // Index volume is not in lots, so its minute panes show amounts.
    return indexIntraday ? double(b.amount) : double(b.volume) * 100;
}

// Returns the title of bar vi as pieces with their own colours and puts a plain one-string form
// into measured. An invalid QColor() marks a piece that names no colour of its own. For the titles
// in several colours, the pieces joined together spell exactly the text in measured, so a changed
// label has to be changed in both places.
QVector<SubChartWidget::TitlePiece> SubChartWidget::title(int vi, QString &measured) const
{
    const auto at = [this, vi](int s) { return seriesAt(series[size_t(s)], vi); };
    // For titles in a single colour: the text shown and the text measured are the same string.
    const auto one = [&measured](const QString &text) {
        measured = text;
        return QVector<TitlePiece>{{text, QColor()}};
    };

    if (typeId == QLatin1String("rsi")) {
        // drawRsi takes its level lines from the same rsiLevels(params), so the H and L figures
        // here match the lines in the pane.
        const RsiLevels l = rsiLevels(params);
        return one(QStringLiteral("RSI(%1)  H:%2 L:%3  RSI:%4")
                       .arg(l.period)
                       .arg(l.high)
                       .arg(l.low)
                       .arg(value2(at(0), kDashes)));
    }
    if (typeId == QLatin1String("main_force_control")) {
        // The labels do not follow the order of the series: 有庄 shows series 3 and 高控 shows series
        // 2. The swap appears in the arguments of measured and again in the pieces.
        const QString v0 = value2(at(0), kZero), v1 = value2(at(1), kZero), v3 = value2(at(3), kZero),
                      v2 = value2(at(2), kZero), v4 = value2(at(4), kZero);
        measured = QStringLiteral("主力控盘  控盘:%1 开始:%2 有庄:%3 高控:%4 出货:%5").arg(v0, v1, v3, v2, v4);
        return {{QStringLiteral("主力控盘  "), QColor()},
                {QStringLiteral("控盘:%1 ").arg(v0), QColor()},
                {QStringLiteral("开始:%1 ").arg(v1), kOrange},
                {QStringLiteral("有庄:%1 ").arg(v3), kOrange},
                {QStringLiteral("高控:%1 ").arg(v2), kOrange},
                {QStringLiteral("出货:%1").arg(v4), kOrange}};
    }
    // The third figure is series 3, the fund line. Series 2 holds the difference of the two edges
    // and is not part of the title.
    if (typeId == QLatin1String("mystery_fund"))
        return one(QStringLiteral("神秘资金  上轨:%1 下轨:%2 神秘资金:%3")
                       .arg(value2(at(0), kDashes), value2(at(1), kDashes), value2(at(3), kDashes)));
    if (typeId == QLatin1String("short_covering")) {
        // computeShortCovering writes a bar's value into one of the series 1 to 4 at the most, so
        // at least three of the four figures after 主导动能 read 0.00.
        const QString v0 = value2(at(0), kZero), v1 = value2(at(1), kZero), v3 = value2(at(3), kZero),
                      v2 = value2(at(2), kZero), v4 = value2(at(4), kZero);
        measured = QStringLiteral("空头回补  主导动能:%1 做多主导:%2 获利回吐:%3 做空主导:%4 空头回补:%5")
                       .arg(v0, v1, v3, v2, v4);
        // The legend colours of 做多主导 and 获利回吐 are those of each
        // other's bars; the program has always shown them so.
        return {{QStringLiteral("空头回补  "), QColor()},
                {QStringLiteral("主导动能:%1 ").arg(v0), QColor()},
                {QStringLiteral("做多主导:%1 ").arg(v1), QColor(Qt::red)},
                {QStringLiteral("获利回吐:%1 ").arg(v3), QColor(QStringLiteral("#DDCF33"))},
                {QStringLiteral("做空主导:%1 ").arg(v2), QColor(QStringLiteral("#00CC00"))},
                {QStringLiteral("空头回补:%1").arg(v4), QColor(QStringLiteral("#0099FF"))}};
    }
    if (typeId == QLatin1String("tdw_top_bottom")) {
        // Only the first figure comes from the data. The five levels are fixed text and repeat the
        // numbers of the levels table in drawTdw; a level moved there must be moved here as well.
        const QString v0 = value2(at(0), kZero);
        measured =
            QStringLiteral("TDW顶底  动力线:%1 底部:0.20 关注:0.50 分界:1.75 阶段卖出:3.20 清仓卖出:3.50").arg(v0);
        return {{QStringLiteral("TDW顶底  "), QColor()},
                {QStringLiteral("动力线:%1 ").arg(v0), QColor(QStringLiteral("#A8A8A8"))},
                {QStringLiteral("底部:0.20 "), QColor(QStringLiteral("#93DB70"))},
                {QStringLiteral("关注:0.50 "), QColor(Qt::yellow)},
                {QStringLiteral("分界:1.75 "), QColor(QStringLiteral("#93DB70"))},
                {QStringLiteral("阶段卖出:3.20 "), QColor(QStringLiteral("#00C6C6"))},
                {QStringLiteral("清仓卖出:3.50"), QColor(QStringLiteral("#FF75FF"))}};
    }
    if (typeId == QLatin1String("macd")) {
        // The fallbacks 12, 26 and 9 are the ones computeMacd uses. If they differed, a pane
        // without parameters would name other periods than those it was computed with.
        const int fast = subChartIntParam(params, QStringLiteral("fast"), 12);
        const int slow = subChartIntParam(params, QStringLiteral("slow"), 26);
        const int signal = subChartIntParam(params, QStringLiteral("signal"), 9);
        return one(QStringLiteral("MACD(%1,%2,%3)  DIF:%4 DEA:%5 HIST:%6")
                       .arg(fast)
                       .arg(slow)
                       .arg(signal)
                       .arg(value2(at(0), kDashes), value2(at(1), kDashes), value2(at(2), kDashes)));
    }
    if (typeId == QLatin1String("chip_follow")) {
        // Series 0 and 1 are running shares in percent, and the title splits 100 into three parts
        // at them: low 30 and high 75 read as 30.00, 45.00 and 25.00. The max with zero keeps a
        // part from showing as negative.
        const double low = at(0);
        const double high = at(1);
        const QString middle =
            std::isfinite(low) && std::isfinite(high) ? value2(std::max(0.0, high - low), kDashes) : kDashes;
        const QString upper = std::isfinite(high) ? value2(std::max(0.0, 100 - high), kDashes) : kDashes;
        return one(QStringLiteral("跟庄筹码  吸筹:%1 中筹:%2 上筹:%3").arg(value2(low, kDashes), middle, upper));
    }
    // Any type id not matched above gets the volume title.
    const QString name = indexIntraday ? QStringLiteral("AMT") : QStringLiteral("VOL");
    QVector<TitlePiece> pieces{{QStringLiteral("%1:%2").arg(name, formatVolumeLabel(volumeValue(vi), 1)), QColor()}};
    // The measured text has a fixed figure, so it stays the same whichever bar vi names and
    // however long its volume is.
    measured = name + QStringLiteral(":0");
    return pieces;
}

// --- Volume ---

void SubChartWidget::drawVolume(Frame &f, const QVector<TitlePiece> &t) const
{
    QPainter &p = *f.painter;
    const SubChartPlot &plot = f.plot;
    // The maximum is taken over the bars in view only, so the scale changes as the chart is
    // scrolled or zoomed.
    double maxV = 0;
    for (int i = f.range.first; i < f.range.end; ++i)
        maxV = std::max(maxV, volumeValue(i));
    const int h = plot.plot.height();
    const VolumeScale scale = volumeScale(maxV, h, QFontMetrics(f.font).height());
    const int k = plot.span();

    drawAxisLine(f);
    drawTitle(f, t);
    // Counting from 1 leaves out the zero level, where the bars stand. With a step of 500, a top
    // of 2000 and a span of 80 pixels, the first level lies 20 pixels above the bottom.
    for (int j = 1; j < scale.lines; ++j) {
        const int y = plot.bottom() - int(j * scale.step / scale.top * k);
        drawLevel(f, y, formatVolumeLabel(j * scale.step, scale.divisor));
    }

    // Without a valid fill colour of their own, filled rising bars take the outline colour.
    const QColor fill = upFillColor.isValid() ? upFillColor : upColor;
    for (int i = f.range.first; i < f.range.end; ++i) {
        // The height is cut to whole pixels, so a volume worth less than one pixel is not drawn: 3
        // on a top of 1000 over 100 pixels gives 0.3, hence 0.
        const int height = int(volumeValue(i) / scale.top * h);
        if (height <= 0)
            continue;
        int x = 0;
        int w = 0;
        plot.barBody(i, x, w);
        const int top = plot.bottom() - height;
        const ChartShow::KLineData &b = bars[i];
        // Only a negative trend is painted as falling; a trend of zero goes on to the rising
        // branches.
        if (priceTrend(b.open, b.close) < 0) {
            p.fillRect(x, top, w, height, downColor);
        } else if (upFilled) {
            p.fillRect(x, top, w, height, fill);
        } else {
            // Hollow: the outline stays inside the body's pixels.
            p.setPen(QPen(upColor, 1));
            // An unfilled rectangle would otherwise take whatever brush the painter still holds.
            p.setBrush(Qt::NoBrush);
            // With a one-pixel pen drawRect covers one column and one row more than the size it is
            // given, so a body 5 pixels wide is asked for as 4. fillRect above covers exactly its
            // size and needs no such correction.
            p.drawRect(x, top, std::max(0, w - 1), std::max(0, height - 1));
        }
    }
    drawCrosshair(f, 0, scale.top, true, true, scale.divisor);
}

// --- RSI ---

void SubChartWidget::drawRsi(Frame &f, const QVector<TitlePiece> &t) const
{
    const RsiLevels l = rsiLevels(params);
    // The levels, the line and the crosshair all have to use this one scale, or the readings would
    // not match the picture. It is built from the two levels as well as from the visible values.
    const ValueScale s = rsiScale(series[0], f.range.first, f.range.end, l.low, l.high);
    drawAxisLine(f);
    drawTitle(f, t);
    drawLevel(f, f.plot.yDown(l.low, s.lo, s.hi), QString::number(l.low));
    drawLevel(f, f.plot.yDown(l.high, s.lo, s.hi), QString::number(l.high));
    // The middle line is drawn without a number beside it.
    drawLevel(f, f.plot.yDown(50, s.lo, s.hi), QString());
    drawLine(f, series[0], s.lo, s.hi, color, true, true);
    drawCrosshair(f, s.lo, s.hi, true, true, 0);
}

// --- MACD ---

void SubChartWidget::drawMacd(Frame &f, const QVector<TitlePiece> &t) const
{
    QPainter &p = *f.painter;
    // All three series go into one scale, because the bars and both lines share the zero line.
    const ValueScale s = macdScale(series[0], series[1], series[2], f.range.first, f.range.end);
    drawAxisLine(f);
    drawTitle(f, t);
    const int y0 = f.plot.yUp(0, s.lo, s.hi);
    p.setPen(QPen(f.colors.text, 1, Qt::SolidLine));
    p.drawLine(leftMargin, y0, f.axisX, y0);
    drawZeroLabel(f, y0);

    for (int i = f.range.first; i < f.range.end; ++i) {
        const double v = seriesAt(series[2], i);
        // A missing value must not reach yUp, as it has no pixel position.
        if (!std::isfinite(v))
            continue;
        const int y = f.plot.yUp(v, s.lo, s.hi);
        int x = 0;
        int w = 0;
        f.plot.barBody(i, x, w);
        // The bar spans from the zero line to its value, whichever is higher on screen. With zero
        // at row 60, a value at row 45 fills 15 rows from 45 down, and one at row 72 fills 12 rows
        // from 60 down. A value on the zero row itself paints nothing.
        p.fillRect(x, std::min(y, y0), w, std::abs(y - y0), v >= 0 ? upColor : downColor);
    }
    // The lines come after the bars so that they lie on top. fastColor paints series 0, the DIF,
    // and slowColor series 1, the DEA; neither belongs to the fast or slow average itself.
    drawLine(f, series[0], s.lo, s.hi, colorParam(params, QStringLiteral("fastColor"), QColor(255, 255, 0)), true);
    drawLine(f, series[1], s.lo, s.hi, colorParam(params, QStringLiteral("slowColor"), QColor(255, 0, 0)), true);
    drawCrosshair(f, s.lo, s.hi, false, false, 0);
}

// --- Main force control ---

void SubChartWidget::drawMainForce(Frame &f, const QVector<TitlePiece> &t) const
{
    QPainter &p = *f.painter;
    const ValueScale s = mainForceScale(series.data(), f.range.first, f.range.end);
    drawAxisLine(f);
    drawTitle(f, t);
    const int y0 = f.plot.yUp(0, s.lo, s.hi);
    drawZeroLabel(f, y0);

    // The start marks: a line along zero with a spike at every mark.
    const int spike = std::max(2, int(f.plot.slotWidth() * 1.5));
    // The points are kept with x growing from left to right. A spike reaches one and a half slots
    // to either side of its bar, so it overlaps the neighbouring bars, whose own points on the
    // zero line have to give way.
    QPolygon marks;
    for (int i = f.range.first; i < f.range.end; ++i) {
        const int x = f.plot.centreX(i);
        const double v = seriesAt(series[1], i);
        if (std::isfinite(v) && v > 0) {
            // Takes back points that lie at or right of the new spike's left foot; otherwise the
            // line would run backwards. With slots of 4 pixels the foot is 6 away: for centres 2,
            // 6, 10 and a mark at 14, the point at 10 goes, and 8, 14 and 20 follow.
            while (!marks.isEmpty() && marks.last().x() >= x - spike)
                marks.removeLast();
            if (marks.isEmpty() || marks.last().x() != x - spike)
                marks.append(QPoint(x - spike, y0));
            marks.append(QPoint(x, f.plot.yUp(v, s.lo, s.hi)));
            marks.append(QPoint(x + spike, y0));
        } else if (marks.isEmpty() || x > marks.last().x()) {
            // A bar under the right foot of the last spike adds no point. After a foot at 20, the
            // bar at 18 is passed over and the one at 22 carries the zero line on.
            marks.append(QPoint(x, y0));
        }
    }
    if (marks.size() >= 2) {
        p.setPen(linePen(kOrange));
        p.drawPolyline(marks);
    }
    // Series 2 can hold the same value as series 3 or 4 on the same bar. All three are painted in
    // one colour, so the overlap does not show.
    drawBars(f, series[3], s.lo, s.hi, kOrange, false);
    drawBars(f, series[2], s.lo, s.hi, kOrange, false);
    drawBars(f, series[4], s.lo, s.hi, kOrange, false);
    drawCrosshair(f, s.lo, s.hi, false, false, 0);
}

// --- Mystery fund ---

void SubChartWidget::drawMysteryFund(Frame &f, const QVector<TitlePiece> &t) const
{
    QPainter &p = *f.painter;
    const Series &upper = series[0];
    const Series &lower = series[1];
    const ValueScale s = mysteryFundScale(upper, lower, series[3], f.range.first, f.range.end);
    const auto y = [&](double v) { return double(f.plot.yUp(v, s.lo, s.hi, 1e-9)); };
    drawAxisLine(f);
    drawTitle(f, t);
    for (int level : {0, 50, 100})
        drawLevel(f, int(y(level)), QString::number(level));

    // Both fills are partly transparent, so the level lines drawn before them stay visible through
    // the band.
    const QColor above(125, 80, 100, 140);
    const QColor below(0, 220, 125, 140);
    p.setPen(Qt::NoPen);
    // Each piece joins a bar to the one before it, which is why the loop starts at the second bar
    // in view.
    for (int j = f.range.first + 1; j < f.range.end; ++j) {
        const double u0 = seriesAt(upper, j - 1), l0 = seriesAt(lower, j - 1);
        const double u1 = seriesAt(upper, j), l1 = seriesAt(lower, j);
        // One missing edge at either end drops the whole piece and leaves a gap in the band.
        if (!std::isfinite(u0) || !std::isfinite(l0) || !std::isfinite(u1) || !std::isfinite(l1))
            continue;
        const double x0 = f.plot.centreX(j - 1);
        const double x1 = f.plot.centreX(j);
        const double a = u0 - l0;
        const double b = u1 - l1;
        // The gap between the edges keeps its sign, so a single four-cornered piece is enough. A
        // gap of exactly zero at one end counts as no change of sign.
        if ((a >= 0 && b >= 0) || (a <= 0 && b <= 0)) {
            p.setBrush(a >= 0 ? above : below);
            p.drawPolygon(QPolygonF({{x0, y(u0)}, {x1, y(u1)}, {x1, y(l1)}, {x0, y(l0)}}));
            continue;
        }
        // The edges cross between the bars: each side keeps its own colour.
        const double tc = std::abs(a - b) < 1e-12 ? 0.5 : std::clamp(a / (a - b), 0.0, 1.0);
        // The gap runs in a straight line from a to b and is zero at the share a / (a - b) of the
        // way. For a = 6 and b = -2 that is 0.75, so between centres 100 and 108 the crossing lies
        // at 106.
        const double xc = x0 + tc * (x1 - x0);
        // At the crossing both edges have the same value but for rounding; the mean of the two
        // serves as the shared corner.
        const double vc = ((u0 + tc * (u1 - u0)) + (l0 + tc * (l1 - l0))) / 2;
        p.setBrush(a >= 0 ? above : below);
        // The crossing point is listed twice, which makes the four corners a triangle that closes
        // where the edges meet. The second piece starts from the same point.
        p.drawPolygon(QPolygonF({{x0, y(u0)}, {xc, y(vc)}, {xc, y(vc)}, {x0, y(l0)}}));
        p.setBrush(b >= 0 ? above : below);
        p.drawPolygon(QPolygonF({{xc, y(vc)}, {x1, y(u1)}, {x1, y(l1)}, {xc, y(vc)}}));
    }
    // Shapes drawn later with this painter would otherwise be filled with the last band colour.
    p.setBrush(Qt::NoBrush);

    // The fund line skips bars without a value; the band only shows its fill.
    const QColor fund = color.isValid() ? color : QColor(QStringLiteral("#f5c542"));
    p.setPen(linePen(fund));
    QPolygonF points;
    for (int i = f.range.first; i < f.range.end; ++i) {
        // computeMysteryFund writes only 50 or 60 into series 3, so the line steps between two
        // heights.
        const double v = seriesAt(series[3], i);
        if (std::isfinite(v))
            points.append(QPointF(f.plot.centreX(i), y(v)));
    }
    if (points.size() >= 2)
        p.drawPolyline(points);
    drawCrosshair(f, s.lo, s.hi, false, false, 0);
}

// --- Short covering ---

void SubChartWidget::drawShortCovering(Frame &f, const QVector<TitlePiece> &t) const
{
    // Series 0 alone is enough for the scale, because series 1 to 4 hold copies of its values
    // sorted by sign and direction.
    const ValueScale s = shortCoveringScale(series[0], f.range.first, f.range.end);
    drawAxisLine(f);
    drawTitle(f, t);
    drawZeroLabel(f, f.plot.yUp(0, s.lo, s.hi));
    // A bar has a value in no more than one of these four series, so no set of bars covers another
    // and their order does not matter.
    drawBars(f, series[3], s.lo, s.hi, QColor(QStringLiteral("#CC0000")), true);
    drawBars(f, series[1], s.lo, s.hi, QColor(QStringLiteral("#DDCF33")), true);
    drawBars(f, series[2], s.lo, s.hi, QColor(QStringLiteral("#00CC00")), true);
    drawBars(f, series[4], s.lo, s.hi, QColor(QStringLiteral("#0099FF")), true);
    drawCrosshair(f, s.lo, s.hi, false, false, 0);
}

// --- TDW top and bottom ---

void SubChartWidget::drawTdw(Frame &f, const QVector<TitlePiece> &t) const
{
    QPainter &p = *f.painter;
    // The scale is fixed, not fitted to the view: computeTdw gives the close's place in its price
    // range times 4, which stays within 0 to 4 while closes lie between the lows and highs.
    const double lo = 0;
    const double hi = 4;
    const Series &power = series[0];
    drawAxisLine(f);
    drawTitle(f, t);

    // The table repeats the numbers written into the title. Only the dividing level at 1.75 is
    // dotted.
    const struct
    {
        double level;
        QColor color;
        Qt::PenStyle style;
    } levels[] = {{3.2, QColor(QStringLiteral("#00C6C6")), Qt::SolidLine},
                  {3.5, QColor(QStringLiteral("#FF75FF")), Qt::SolidLine},
                  {0.2, QColor(QStringLiteral("#93DB70")), Qt::SolidLine},
                  {0.5, QColor(Qt::yellow), Qt::SolidLine},
                  {1.75, QColor(QStringLiteral("#93DB70")), Qt::DotLine}};
    const int ascent = QFontMetrics(f.font).ascent();
    for (const auto &l : levels) {
        QColor c = l.color;
        c.setAlpha(theme == 2 ? 95 : 120);
        const int y = f.plot.yUp(l.level, lo, hi);
        p.setPen(QPen(c, 1, l.style));
        p.drawLine(leftMargin, y, f.axisX, y);
        p.setPen(QPen(c, 1, Qt::SolidLine));
        // drawText takes the baseline, so moving it down by half the ascent centres the number on
        // its line: a line at row 40 with an ascent of 12 puts the baseline at 46.
        p.drawText(f.axisX + 5, y + ascent / 2, QString::number(l.level, 'f', 2));
    }

    // Step boxes between consecutive values of the power line.
    p.setBrush(Qt::NoBrush);
    const int boxCap = int(f.plot.slotWidth() * 3);
    for (int i = f.range.first + 1; i < f.range.end; ++i) {
        const double v0 = seriesAt(power, i - 1);
        const double v1 = seriesAt(power, i);
        if (!std::isfinite(v0) || !std::isfinite(v1))
            continue;
        const SubChartPlot::Slot slot = f.plot.slot(i);
        // Width and height of a box are held at one pixel or more, because one is subtracted from
        // each below and drawRect must not get a negative size.
        const int boxWidth = std::max(1, std::min(boxCap, slot.width));
        const int x = slot.left + (slot.width - boxWidth) / 2;
        const int ya = f.plot.yUp(v1, lo, hi);
        const int yb = f.plot.yUp(v0, lo, hi);
        const int boxHeight = std::max(1, std::abs(ya - yb));
        // An unchanged value takes the colour of a falling one.
        p.setPen(QPen(v1 > v0 ? QColor(Qt::red) : QColor(QStringLiteral("#00FF00")), 1));
        // The outline covers one pixel more than the size given. Values at rows 40 and 49 make a
        // height of 9, drawn as 8, which covers rows 40 to 48.
        p.drawRect(x, std::min(ya, yb), boxWidth - 1, boxHeight - 1);
    }

    // The power line is drawn after the boxes and before the marks, so it lies over the first and
    // under the second.
    drawLine(f, power, lo, hi, QColor(QStringLiteral("#A8A8A8")), true);

    const QColor topMark(QStringLiteral("#00AA00"));
    for (int i = f.range.first; i < f.range.end; ++i) {
        const double v = seriesAt(power, i);
        if (!std::isfinite(v))
            continue;
        const int x = f.plot.centreX(i);
        const int y = f.plot.yUp(v, lo, hi);
        // A bar without a mark holds NaN, and NaN > 0 is false, so no separate test is needed. The
        // bottom mark is a triangle above the line with its tip up, starting 5 pixels away from
        // the value.
        if (seriesAt(series[1], i) > 0) {
            p.setPen(QPen(Qt::red, 1));
            p.setBrush(QColor(Qt::red));
            p.drawPolygon(QPolygon({{x, y - 14}, {x - 5, y - 5}, {x + 5, y - 5}}));
        }
        // The top mark mirrors it: below the line, with its tip down.
        if (seriesAt(series[3], i) > 0) {
            p.setPen(QPen(topMark, 1));
            p.setBrush(topMark);
            p.drawPolygon(QPolygon({{x, y + 14}, {x - 5, y + 5}, {x + 5, y + 5}}));
        }
    }
    // The last mark leaves its fill in the painter; the crosshair must not inherit it.
    p.setBrush(Qt::NoBrush);
    drawCrosshair(f, lo, hi, false, false, 0);
}

// --- Chip follow ---

void SubChartWidget::drawChipFollow(Frame &f, const QVector<TitlePiece> &t) const
{
    QPainter &p = *f.painter;
    drawAxisLine(f);
    drawTitle(f, t);
    for (int level : {0, 50, 100})
        drawLevel(f, f.plot.yPercent(level), QString::number(level));

    const QColor green(0, 170, 0);
    // The rows of 0 and 100 percent bound every stacked bar, so they are found once before the
    // loop.
    const int y0 = f.plot.yPercent(0);
    const int y100 = f.plot.yPercent(100);
    for (int i = f.range.first; i < f.range.end; ++i) {
        const double low = seriesAt(series[0], i);
        const double high = seriesAt(series[1], i);
        if (!std::isfinite(low) || !std::isfinite(high))
            continue;
        // Clamping keeps 0 <= a <= c <= 100, so no part of the stack can have a negative height,
        // even if high is below low.
        const double a = std::clamp(low, 0.0, 100.0);
        const double c = std::max(a, std::min(high, 100.0));
        const int ya = f.plot.yPercent(a);
        const int yc = f.plot.yPercent(c);
        int x = 0;
        int w = 0;
        f.plot.barBody(i, x, w);
        // From the bottom up the column shows red to a, yellow from a to c and green from c to
        // 100: with 30 and 75 the parts are 30, 45 and 25. A part of no height still gets one row,
        // and a later part paints over an earlier one where they share it.
        p.fillRect(x, ya, w, std::max(1, y0 - ya), QColor(Qt::red));
        p.fillRect(x, yc, w, std::max(1, ya - yc), QColor(Qt::yellow));
        p.fillRect(x, y100, w, std::max(1, yc - y100), green);
    }
    drawCrosshair(f, 0, 100, false, false, 0);
}

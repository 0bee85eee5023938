// The overlays of a Chan analysis answered by the analysis service: the bi
// line, the segments, both kinds of centres and the fractal marks.

#include "chanbars.h"
#include "chantheorysettings.h"
#include "chartindicatorcontroller.h"
#include "indicatorseries.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns a point of the analysis into a bar index and a price. It refers to the bar list without
// copying it, so it must not outlive that list, and both lookups must be filled before index() is
// used.
struct Placing
{
    const KLineList &bars;
    QHash<qint64, int> byTime;
    QHash<int, int> byDate;

    int index(const QJsonObject &point) const { return chanPointBarIndex(point, byTime, byDate); }

    // The point's "value", else the high, low or close of its bar by kind.
    double price(const QJsonObject &point, int barIndex) const
    {
        // A finite value in the point wins over the bar's own price. Callers check barIndex
        // against the bars before they come here, since the fallback looks at that bar.
        const double v = jsonToDouble(point.value(QStringLiteral("value")));
        if (std::isfinite(v))
            return v;
        return labelPrice(bars, barIndex, point.value(QStringLiteral("kind")).toString());
    }
};

// A straight line between the two points of a bi or a segment; false when
// it cannot be placed or priced.
bool placeLeg(const Placing &p, const QJsonObject &leg, int &s, double &sv, int &e, double &ev)
{
    const QJsonObject start = leg.value(QStringLiteral("start")).toObject();
    const QJsonObject end = leg.value(QStringLiteral("end")).toObject();
    s = p.index(start);
    e = p.index(end);
    // Refuses legs that run backwards or start and end on the same bar. With s at least 0 and e
    // below the bar count, both indexes are in range before a price is looked up. The outputs may
    // already be written when false is returned, so callers must not use them then.
    if (s < 0 || s >= e || e >= p.bars.size())
        return false;
    sv = p.price(start, s);
    ev = p.price(end, e);
    return std::isfinite(sv) && std::isfinite(ev);
}

// The first of the keys that reads as a finite number; NaN when none does.
double firstFinite(const QJsonObject &o, const char *a, const char *b, const char *c)
{
    // The order of the keys is the order of preference; a key that is present but not finite is
    // passed over like a missing one.
    for (const char *key : {a, b, c}) {
        const double v = jsonToDouble(o.value(QLatin1String(key)));
        if (std::isfinite(v))
            return v;
    }
    return kNaN;
}

// "bi_hubs" or "segment_hubs", and the shared "hubs" when that one is
// missing or empty.
QJsonArray hubArray(const QJsonObject &result, const QString &own)
{
    // toArray gives an empty array for a missing key and for a value of another type, so both lead
    // to the shared list.
    const QJsonArray hubs = result.value(own).toArray();
    return hubs.isEmpty() ? result.value(QStringLiteral("hubs")).toArray() : hubs;
}

// What sets one kind of hub apart from the other: id prefixes, names and colour. The callers fill
// it by position, so a change in the order of the fields must be made there too.
struct HubLook
{
    QString bandId;
    QString axisId;
    QString captionId;
    QString axisName;
    QString caption;
    QColor color;
};

// How many elements of a list of the analysis are drawn: no more than the
// bars (an analysis has at most one fractal, bi, segment or hub start per
// bar). A reply or a cached one listing more is cut, with a line.
int drawnCount(const QJsonArray &list, int bars, const char *what)
{
    // The limit counts list elements, not the ones that can be placed: 500 entries for 300 bars
    // leaves the first 300, even if some of those are skipped later.
    if (list.size() <= bars)
        return list.size();
    qWarning().noquote() << "[ChanApi]" << what << "lists" << list.size() << "for" << bars << "bars; the first"
                         << bars << "are drawn";
    return bars;
}

// Appends a box, a middle line and a caption for each hub that can be placed and priced. All three
// share the hub's place in the list as id suffix, so a skipped hub leaves a gap and does not
// renumber the later ones.
void drawHubs(const Placing &p, const QJsonArray &hubs, const HubLook &look, QVector<OverlayLine> &lines,
              QVector<OverlayBand> &bands, QVector<OverlayLabel> &labels)
{
    const int n = p.bars.size();
    QColor fill = look.color;
    // 70 of 255 is about 27 percent, so the box stays see-through.
    fill.setAlpha(70);
    const int count = drawnCount(hubs, n, "a hub list");
    for (int i = 0; i < count; ++i) {
        const QJsonObject hub = hubs.at(i).toObject();
        const int s = p.index(hub.value(QStringLiteral("start")).toObject());
        const int e = p.index(hub.value(QStringLiteral("end")).toObject());
        if (s < 0 || s >= e || e >= n)
            continue;
        // Each edge is looked up on its own, so the upper may come from "zg" while the lower falls
        // back to "low". With "zg" 12.5 and "zd" 11.5 the box spans these two and the middle line
        // lies at 12.
        double upper = firstFinite(hub, "zg", "high", "gg");
        double lower = firstFinite(hub, "zd", "low", "dd");
        if (!std::isfinite(upper) || !std::isfinite(lower))
            continue;
        // Edges given the wrong way round are exchanged, so the box keeps upper at or above lower
        // and the caption sits on the top edge.
        if (lower > upper)
            std::swap(lower, upper);
        const QString suffix = QString::number(i);

        // A flat box from the start bar to the end bar, and its middle.
        OverlayBand band;
        band.id = look.bandId + suffix;
        band.boxStart = s;
        band.boxEnd = e;
        band.boxUpper = upper;
        band.boxLower = lower;
        OverlayLine axis;
        axis.id = look.axisId + suffix;
        axis.name = look.axisName;
        const double middle = (upper + lower) / 2;
        axis.legs = {{s, middle, e, middle}};
        axis.color = look.color;
        axis.width = 1;
        axis.penStyle = 3;
        // Both colours are the same, so the box looks alike whichever of them is used.
        band.colorPositive = fill;
        band.colorNegative = fill;
        bands.append(band);
        lines.append(axis);

        // The service's own number when it is a whole one, else the place.
        const QJsonValue id = hub.value(QStringLiteral("id"));
        qint64 number = i + 1;
        if (id.isDouble()) {
            const double d = id.toDouble();
            // The bound lies just below 2 to the 53rd, up to which a double holds whole numbers
            // exactly, and well inside qint64, so the cast loses nothing. An id of 7 is shown as
            // 7; with 7.5 the first hub in the list is shown as 1.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
                number = qint64(d);
        }
        OverlayLabel caption;
        caption.id = look.captionId + suffix;
        // Integer division rounds down: bars 10 and 15 put the caption at bar 12.
        caption.barIndex = (s + e) / 2;
        caption.price = upper;
        caption.text = look.caption + QString::number(number);
        caption.color = look.color;
        caption.above = true;
        caption.bold = true;
        labels.append(caption);
    }
}

QColor validOr(const QColor &c, const QColor &fallback)
{
    return c.isValid() ? c : fallback;
}

} // namespace

// Builds the time and date lookups once, settles the colours, then lets each enabled group read
// its own list from result. Output is appended and the three vectors are not cleared, so what they
// already hold stays. A missing list reads as empty and draws nothing.
void ChartIndicatorController::buildChanApiOverlays(
    const QJsonObject &result, const KLineList &bars, const QColor &baseColor, bool showFractals, bool showBis,
    bool showSegments, bool showBiHubs, bool showSegmentHubs, const QColor &fractalTopTextColor,
    const QColor &fractalBottomTextColor, const QColor &biColor, int biWidth, int biPenStyle,
    const QColor &segmentUpColor, const QColor &segmentDownColor, int segmentWidth, int segmentPenStyle,
    const QColor &biHubColor, const QColor &segmentHubColor, QVector<OverlayLine> &lines,
    QVector<OverlayBand> &bands, QVector<OverlayLabel> &labels)
{
    const int n = bars.size();
    if (n == 0)
        return;
    Placing p{bars, {}, {}};
    p.byTime.reserve(n);
    p.byDate.reserve(n);
    for (int i = 0; i < n; ++i) {
        // insert replaces an earlier entry, so the last bar with a given key wins. When several
        // bars share a date, say indexes 96 to 143, the date leads to 143, while the time key can
        // still tell them apart. Keys of zero or less are left out.
        if (bars[i].timeKey > 0)
            p.byTime.insert(bars[i].timeKey, i);
        const int date = digitsToInt(bars[i].date);
        if (date > 0)
            p.byDate.insert(date, i);
    }

    // Stands in for each colour the caller passes as invalid.
    const ChanTheoryStyle defaults;
    const QColor topColor = validOr(fractalTopTextColor, defaults.fractalTopTextColor);
    const QColor bottomColor = validOr(fractalBottomTextColor, defaults.fractalBottomTextColor);
    const QColor upColor = validOr(segmentUpColor, defaults.segmentUpColor);
    const QColor downColor = validOr(segmentDownColor, defaults.segmentDownColor);
    const QColor biHub = validOr(biHubColor, defaults.biHubColor);
    const QColor segHub = validOr(segmentHubColor, defaults.segmentHubColor);
    // Without a bi colour the line stands out from the chart's background.
    const QColor biLine = biColor.isValid() ? biColor : (baseColor.lightness() < 128 ? Qt::white : Qt::black);
    // Holds widths to 1..10: 0 becomes 1 and 25 becomes 10.
    const auto clampWidth = [](int w) { return w < 1 ? 1 : (w > 10 ? 10 : w); };

    if (showBis) {
        // Every bi one straight leg of one line; a later bi holds the bars
        // it shares with an earlier one.
        QVector<OverlayLeg> legs;
        const QJsonArray bis = result.value(QStringLiteral("bis")).toArray();
        const int count = drawnCount(bis, n, "bis");
        legs.reserve(count);
        for (int i = 0; i < count; ++i) {
            int s, e;
            double sv, ev;
            // One bad entry costs only its own leg; the others are still drawn.
            if (!placeLeg(p, bis.at(i).toObject(), s, sv, e, ev))
                continue;
            legs.append({s, sv, e, ev});
        }
        // With no leg placed, no line is added at all.
        if (!legs.isEmpty()) {
            OverlayLine line;
            line.id = QStringLiteral("chan_api/BI");
            line.name = QStringLiteral("接口缠论笔");
            line.legs = legs;
            line.color = biLine;
            line.width = clampWidth(biWidth);
            line.penStyle = biPenStyle;
            lines.append(line);
        }
    }

    if (showSegments) {
        const QJsonArray segments = result.value(QStringLiteral("segments")).toArray();
        const int count = drawnCount(segments, n, "segments");
        for (int i = 0; i < count; ++i) {
            const QJsonObject seg = segments.at(i).toObject();
            int s, e;
            double sv, ev;
            if (!placeLeg(p, seg, s, sv, e, ev))
                continue;
            // Each segment is a line of its own, unlike the bis, because its colour depends on its
            // direction.
            OverlayLine line;
            line.id = QStringLiteral("chan_api/SEG/") + QString::number(i);
            line.name = QStringLiteral("接口缠论线段");
            line.legs = {{s, sv, e, ev}};
            // Only a direction containing this character counts as down; a missing or different
            // one gets the up colour.
            const bool down = seg.value(QStringLiteral("direction")).toString().contains(QStringLiteral("下"));
            line.color = down ? downColor : upColor;
            line.width = clampWidth(segmentWidth);
            line.penStyle = segmentPenStyle;
            lines.append(line);
        }
    }

    if (showBiHubs) {
        // When the reply has only the shared "hubs", both kinds of hub draw that same list. Their
        // different id prefixes keep the two sets apart.
        drawHubs(p, hubArray(result, QStringLiteral("bi_hubs")),
                 {QStringLiteral("chan_api/BI_HUB/"), QStringLiteral("chan_api/BI_HUB_AXIS/"),
                  QStringLiteral("chan_api/BI_HUB_TXT/"), QStringLiteral("接口缠论笔中枢中轴"),
                  QStringLiteral("笔中枢"), biHub},
                 lines, bands, labels);
    }
    if (showSegmentHubs) {
        drawHubs(p, hubArray(result, QStringLiteral("segment_hubs")),
                 {QStringLiteral("chan_api/SEG_HUB/"), QStringLiteral("chan_api/SEG_HUB_AXIS/"),
                  QStringLiteral("chan_api/SEG_HUB_TXT/"), QStringLiteral("接口缠论段中枢中轴"),
                  QStringLiteral("段中枢"), segHub},
                 lines, bands, labels);
    }

    if (showFractals) {
        const QJsonArray fractals = result.value(QStringLiteral("fractals")).toArray();
        const int count = drawnCount(fractals, n, "fractals");
        for (int i = 0; i < count; ++i) {
            const QJsonObject f = fractals.at(i).toObject();
            // A fractal is itself the point, with no nested start or end. The index is checked
            // before the price, which may be taken from that bar.
            const int index = p.index(f);
            if (index < 0 || index >= n)
                continue;
            const double price = p.price(f, index);
            if (!std::isfinite(price))
                continue;
            const QString kind = f.value(QStringLiteral("kind")).toString();
            const bool top = kind.contains(QStringLiteral("顶"));
            // A kind naming neither top nor bottom gets the neutral mark, but takes the bottom
            // colour and the place below, since those test only for top.
            QString text = top ? QStringLiteral("顶")
                               : (kind.contains(QStringLiteral("底")) ? QStringLiteral("底") : QStringLiteral("分"));
            const QString strength = f.value(QStringLiteral("strength")).toString();
            // Only the first character is added, which keeps the mark short, and the check keeps
            // at(0) off an empty string. A top of strength "强" with a MACD match reads "顶强M".
            if (!strength.isEmpty())
                text += strength.at(0);
            // Only a JSON true matches; the number 1 or the string "true" adds no letter.
            if (f.value(QStringLiteral("macd_match")) == QJsonValue(true))
                text += QLatin1Char('M');
            OverlayLabel label;
            label.id = QStringLiteral("chan_api/FRACTAL/") + QString::number(i);
            label.barIndex = index;
            label.price = price;
            label.text = text;
            label.color = top ? topColor : bottomColor;
            label.above = top;
            label.pixelSize = 12;
            label.bold = true;
            labels.append(label);
        }
    }
}

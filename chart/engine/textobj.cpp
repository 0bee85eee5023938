/*
 * Keeps one text pinned to a time and a price, and draws, saves, loads, hit-tests and moves it.
 * The pixel anchor is worked out anew from time and price at each draw and hit test, so the text
 * follows the chart's window. The selection frame and the hit area come from the same rectangle
 * code. A drag needs beginDrag first: dragMove and dragMoveLog start from the origin it stores.
 */
#include "textobj.h"

#include "drawgeometry.h"
#include "kchartwidget.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

int TextObj::checkedFontSize(int size)
{
    // Zero and negative sizes pass through unchanged because textFont reads them as "keep the base
    // size"; 3 becomes 6 and 500 becomes 72.
    return size <= 0 ? size : std::clamp(size, MinFontSize, MaxFontSize);
}

QFont TextObj::textFont(const QFont &base) const
{
    QFont font = base;
    if (!fontFamily.isEmpty())
        font.setFamily(fontFamily);
    if (fontSize > 0)
        font.setPointSize(fontSize);
    return font;
}

QRect TextObj::textRect(const KChartWidget *chart, const QFont &font) const
{
    // QFontMetrics measures from a baseline starting at (0,0), so shifting by the anchor puts the
    // box where drawText paints.
    return QFontMetrics(font).boundingRect(text).translated(pixelAt(chart, time, price));
}

void TextObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    if (!chart || !isSet(time) || text.isEmpty())
        return;
    const QPoint at = pixelAt(chart, time, price);
    painter->save();
    const QFont font = textFont(painter->font());
    painter->setFont(font);
    painter->setPen(QPen(selected ? QColor(Qt::yellow) : color));
    painter->drawText(at, text);
    if (selected) {
        // Without this a brush left on the painter would fill the frame and hide the text.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::yellow));
        painter->drawRect(textRect(chart, font));
    }
    painter->restore();
}

QJsonObject TextObj::toJson() const
{
    QJsonObject json{{QStringLiteral("type"), QStringLiteral("text")},
                     {QStringLiteral("price"), price},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("color"), color.name()},
                     {QStringLiteral("locked"), locked}};
    writeTime(json, QStringLiteral("time"), time);
    if (!fontFamily.isEmpty())
        json.insert(QStringLiteral("fontFamily"), fontFamily);
    if (fontSize > 0)
        json.insert(QStringLiteral("fontSize"), fontSize);
    return json;
}

void TextObj::fromJson(const QJsonObject &json, const KChartWidget *chart)
{
    readTime(json, QStringLiteral("time"), QStringLiteral("idx"), chart, &time);
    price = json.value(QLatin1String("price")).toDouble();
    unsetIfNoPrice(&time, &price);
    text = json.value(QLatin1String("text")).toString();
    // A missing look key leaves the field as it is.
    if (json.contains(QLatin1String("color")))
        color = checkedColor(QColor(json.value(QLatin1String("color")).toString()));
    if (json.contains(QLatin1String("fontFamily")))
        fontFamily = json.value(QLatin1String("fontFamily")).toString();
    // toInt gives 0 for anything but a whole number, which then means the base font's size.
    if (json.contains(QLatin1String("fontSize")))
        fontSize = checkedFontSize(json.value(QLatin1String("fontSize")).toInt());
    if (json.contains(QLatin1String("locked")))
        locked = json.value(QLatin1String("locked")).toBool();
}

bool TextObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    if (!chart || !isSet(time) || text.isEmpty())
        return false;
    return textRect(chart, textFont(chart->font())).contains(pos);
}

void TextObj::moveBy(int dIndex, double dPrice, const KChartWidget *chart)
{
    if (locked || !chart || !isSet(time))
        return;
    time = shiftTime(chart, time, dIndex);
    price += dPrice;
}

void TextObj::beginDrag()
{
    originTime = time;
    originPrice = price;
}

void TextObj::dragMove(int dIndex, double dPrice, const KChartWidget *chart)
{
    if (locked || !chart || !isSet(originTime))
        return;
    // Steps count from the origin, not from the last move: 3 and then 5 ends 5 bars away, not 8.
    time = shiftTime(chart, originTime, dIndex);
    price = originPrice + dPrice;
}

void TextObj::dragMoveLog(int dIndex, double ratio, const KChartWidget *chart)
{
    if (locked || !chart || !isSet(originTime))
        return;
    time = shiftTime(chart, originTime, dIndex);
    // The ratio scales the origin price: 10 with ratio 1.1 gives 11.
    price = originPrice * ratio;
}

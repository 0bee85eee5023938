#pragma once

#include <QColor>
#include <QString>
#include <QVector>

// Records handed to the candle chart from outside: the main-chart indicator
// overlays (made by the indicator computations, every per-bar vector indexed
// like the chart's shown bars) and the trade markers (made by the chart view).
// Plain values, copied into implicitly shared vectors.

// A straight piece of a line from one bar to a later one, valued in between
// as the straight line through its ends.
struct OverlayLeg
{
    int startIndex = 0;
    double startPrice = 0;
    int endIndex = 0; // above startIndex
    double endPrice = 0;

    bool operator==(const OverlayLeg &o) const
    {
        return startIndex == o.startIndex && startPrice == o.startPrice && endIndex == o.endIndex
               && endPrice == o.endPrice;
    }
};

// One line over the candles, given by a value per bar or, for lines made of a
// few long straight pieces (strokes, segments, centre axes), by those pieces
// alone so that it costs memory by its pieces rather than by the bars. A line
// whose name contains "波浪", or whose id in lower case contains "wave" or
// "lang", is drawn through its turning points only.
struct OverlayLine
{
    QString id;             // instance id and suffix
    QString name;           // display name
    QVector<double> values; // one per bar; NaN or infinity breaks the line
    QColor color;
    int width = 1;    // pixels; below 2 draws as 1
    int penStyle = 1; // Qt::PenStyle number
    // Used when values is empty: the pieces in the order they were written;
    // where two share bars the later one holds them (as if each were written
    // over a series of NaN). Pieces that neither touch nor share a bar leave
    // a gap between them.
    QVector<OverlayLeg> legs;
};

// A filled band between two series, coloured by state; a band whose edges are
// finite only over a range of bars draws a box over that range. A box can
// also be given by its corners alone (boxStart, boxEnd and the two prices,
// the series left empty): it fills in colorPositive.
struct OverlayBand
{
    QString id;
    QVector<double> upper;
    QVector<double> lower;
    QVector<int> states; // per bar: positive, negative, or 0 to keep the previous state
    QColor colorPositive; // invalid: a built-in translucent violet
    QColor colorNegative; // invalid: a built-in translucent blue
    int boxStart = -1;    // first and last bar of a box; -1 none
    int boxEnd = -1;
    double boxUpper = 0;
    double boxLower = 0;

    bool isBox() const { return boxStart >= 0 && boxEnd > boxStart; }
};

// Colours whole candles; when several records mark a bar the last one wins.
struct BarColorMark
{
    QString id;
    QVector<int> marks; // per bar: 0 no mark, positive or negative
    QColor colorPositive;
    QColor colorNegative;
    int penWidth = 3; // outline width; below 2 draws as 1
};

// One text at a bar and a price, drawn only while its bar is in view.
struct OverlayLabel
{
    QString id;
    int barIndex = -1;
    double price = 0;
    QString text;
    QColor color;             // invalid draws white
    bool above = false;       // baseline a few pixels above the point, else centred on it
    int pixelSize = 0;        // design pixels; 0 the chart's default
    bool bold = false;
    bool leftAligned = false; // starts at the bar's x, else centred on it
    bool leader = false;      // a dashed line leads from the point to the text
    int leaderLength = 0;     // design pixels; below 1 the default
};

// One trade of the user on the shown stock.
struct TradeMark
{
    int side = 0;         // 0 buy, 1 sell
    qint64 time = 0;      // epoch seconds of the trade (read in the market's time)
    double price = 0;     // above 0
    qint64 quantity = 0;  // shares, above 0
};

// The trades of one bar and one side, painted as one triangle.
struct TradeMarker
{
    int barIndex = -1; // index in the chart's shown bars
    int side = 0;      // 0 buy, anything else sell
    QVector<TradeMark> trades;
};

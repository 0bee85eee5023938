#pragma once

#include "klinedata.h"
#include "subchartindicators.h"
#include "subchartscale.h"

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

class QPainter;
class QPen;

// One indicator pane under the candle chart of a chart view (volume, RSI,
// MACD, main-force control, mystery fund, chip follow, short covering, TDW
// top-bottom), numbered 1..4 from the top. It keeps its own copy of the bars
// and float shares, recomputes its indicator when they or the indicator
// change, follows the chart's window and shares its crosshair; the chart view
// creates, feeds and wires it.
//
// GUI thread only.
class SubChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SubChartWidget(QWidget *parent = nullptr);
    ~SubChartWidget() override;

    // Setters recompute only where the inputs of the indicator change; the
    // others repaint.
    void setBars(const QVector<ChartShow::KLineData> &bars);
    void setFloatSharesSeries(const QVector<double> &shares);
    // An empty type id stands for "vol"; an invalid colour becomes cyan and
    // the width is at least 1.
    void setIndicator(const QString &typeId, const QJsonObject &params, const QColor &color, int lineWidth,
                      int penStyle);
    void setCandleColors(const QColor &up, const QColor &down, int upFilled, const QColor &upFill);
    void setThemeMode(int theme);
    // A colour with alpha below 255 makes the pane translucent.
    void setBackgroundColor(const QColor &color);
    // An index on a minute period: the volume pane draws amounts.
    void setIndexIntradayMode(bool on);
    // Bounded to 1..4; no repaint.
    void setSubIndex(int index);
    int subIndex() const { return paneIndex; }
    void setCrosshairPos(int x, int y);
    void setCrosshairX(int x);
    void setCrosshairY(int y);

    QString indicatorId() const { return typeId; }
    QColor lineColor() const { return color; }
    int lineWidth() const { return penWidth; }
    int themeMode() const { return theme; }
    const SubChartResults &results() const { return series; }
    // The title the next paint draws (all pieces of a coloured title), and
    // its plot rectangle.
    QString titleText() const;
    QRect plotRect() const;
    // The font of the title and the scale labels.
    QFont paneFont() const;
    // Room for the title and two scale labels in that font.
    int leastHeight() const;
    // On: the pane is never lower than leastHeight (a window of several
    // small views); off: twenty pixels, so stored pane sizes hold.
    void setHoldsLabels(bool on);
    // The candle chart's right margin, so that bars line up with its candles
    // (at least the pane's own design 60 px).
    void setRightMargin(int margin);
    int marginRight() const { return rightMargin; }

public slots:
    void onCrosshairChanged(QPointF pos, int mouseX);
    void onViewChanged(int start, int count);
    void onViewStateChanged(int start, int count, int displaySize);
    void hideSubchartCrosshair();

signals:
    void crosshairYChanged(int y, SubChartWidget *sender);
    void subchartMouseMove(int idx, int x);
    // For the owner; nothing in the pane raises it (the owner's context menu
    // opens the same dialog).
    void indicatorSettingsClicked(int subIndex);
    void indicatorContextMenuRequested(int subIndex, QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool holdsLabels = false;
    // What one paint works with: the visible bars, the plot and the font.
    struct Frame
    {
        QPainter *painter;
        SubChartRange range;
        SubChartPlot plot;
        SubChartColors colors;
        QFont font;
        int titleBaseline;
        int axisX;
    };
    struct TitlePiece
    {
        QString text;
        QColor color; // invalid: the theme's text colour
    };

    void recompute();
    SubChartRange currentRange() const;
    QVector<TitlePiece> title(int valueIndex, QString &measured) const;
    bool layOut(Frame &f, const QString &measured) const;
    void drawTitle(Frame &f, const QVector<TitlePiece> &pieces) const;
    void drawAxisLine(Frame &f) const;
    void drawLevel(Frame &f, int y, const QString &label) const;
    void drawZeroLabel(Frame &f, int y) const;
    void drawLine(Frame &f, const Series &s, double lo, double hi, const QColor &c, bool breaking,
                  bool topAnchored = false) const;
    void drawBars(Frame &f, const Series &s, double lo, double hi, const QColor &c, bool signedBars) const;
    void drawCrosshair(Frame &f, double lo, double hi, bool narrowBox, bool boldBox, qint64 volumeDivisor) const;

    void drawVolume(Frame &f, const QVector<TitlePiece> &t) const;
    void drawRsi(Frame &f, const QVector<TitlePiece> &t) const;
    void drawMacd(Frame &f, const QVector<TitlePiece> &t) const;
    void drawMainForce(Frame &f, const QVector<TitlePiece> &t) const;
    void drawMysteryFund(Frame &f, const QVector<TitlePiece> &t) const;
    void drawShortCovering(Frame &f, const QVector<TitlePiece> &t) const;
    void drawTdw(Frame &f, const QVector<TitlePiece> &t) const;
    void drawChipFollow(Frame &f, const QVector<TitlePiece> &t) const;

    double volumeValue(int i) const;
    // The instance's line width and pen style in colour c.
    QPen linePen(const QColor &c) const;

    int crossX = -1;
    int crossY = -1;
    QVector<ChartShow::KLineData> bars;
    QVector<double> floatShares;
    bool indexIntraday = false;
    int viewStart = 0;
    int viewCount = 50;
    bool crosshairOn = false;
    int crosshairIndex = -1;
    int displaySize = -1;
    int leftMargin;
    int rightMargin;
    int theme = 0;
    QColor background = Qt::black;
    QColor upColor = Qt::red;
    QColor downColor = QColor(0, 255, 255);
    bool upFilled = false;
    QColor upFillColor = Qt::red;
    int paneIndex = 1;
    QString typeId = QStringLiteral("vol");
    QJsonObject params;
    QColor color = Qt::cyan;
    int penWidth = 1;
    int penStyle = 1;
    SubChartResults series;
};

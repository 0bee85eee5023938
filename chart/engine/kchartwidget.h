#pragma once

#include "chartoverlays.h"
#include "chartviewwindow.h"
#include "klinedata.h"
#include "overlaymarks.h"
#include "pricescale.h"
#include "seriespyramid.h"
#include "stockwatermarkstyle.h"
#include "xdxrevent.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QVector>
#include <QWidget>

class DrawObject;
class QFontMetrics;
class QPainter;

// The main candlestick chart of one chart view. It holds the bars of one stock
// and period, decides which of them are in view, and paints them as candles
// with a price axis, the overlays handed in by the view and its indicator
// controller, and the user's drawings.
//
// Positions are kept as bar indices and prices; pixels are derived on every
// paint and mouse event from the maps below, never stored. The window and map
// arithmetic lives in ChartViewWindow, ChartXMap and the price-scale functions.
//
// The chart view sets two dynamic properties before bars arrive: "xPeriodId"
// (int Period id; missing reads as 0) and "xRealtimeRequestMode" (bool, the
// view follows live data).
//
// GUI thread only.
class KChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KChartWidget(QWidget *parent = nullptr);
    ~KChartWidget() override;

    // --- Bars --------------------------------------------------------------
    // New bars, oldest first and sorted by time key. Without a replay limit
    // the window moves to the latest bars; with one it keeps its first bar.
    // Emits viewChanged unless the vector is empty.
    void setBars(const KLineList &bars);
    void setForwardAdjustedBars(const KLineList &bars);
    void setBackwardAdjustedBars(const KLineList &bars);
    // 0 raw, 1 forward-adjusted, 2 backward-adjusted (AdjustType); an empty
    // adjusted vector falls back to the raw bars.
    void setAdjustType(int type);
    int currentAdjustType() const { return adjustType; }
    // The bars in use: the vector of the adjust type, cut after the replay limit.
    const KLineList &shownBarList() const { return shownBars; }
    // The raw (unadjusted, traded) bars of the same slots as shownBarList.
    KLineList shownRawBarList() const { return rawBars.mid(0, shownBars.size()); }
    const QVector<XdxrEvent> &exRightsEventList() const { return exRightsEvents; }
    int barCount() const { return shownBars.size(); }
    bool barAt(int i, ChartShow::KLineData &out) const;
    // The raw (unadjusted) bar of shown slot i: its traded prices.
    bool rawBarAt(int i, ChartShow::KLineData &out) const;

    // --- View window -------------------------------------------------------
    // Each of these emits viewChanged(startIndex, visibleCount) once.
    void setViewRange(int start, int count); // at least 12 slots when there are bars
    void setViewState(int start, int count, int rightBlank);
    void scrollToEnd();
    void showLatest(); // also clears the replay limit and keeps the crosshair on its bar
    // Narrows (steps > 0) or widens the window by 30 slots a step, keeping its
    // right edge; never below 12 slots.
    void applyZoom(int steps);
    void zoom(int steps);
    int startIndex() const { return window.startIndex; }
    int visibleCount() const { return window.visibleCount; }
    int rightBlankBars() const { return window.rightBlankBars; }

    // --- Replay limit (hides the bars after it) ----------------------------
    int limitIndex() const { return window.limitIndex; }
    // Moves the limit by delta bars, from the last bar when none is set;
    // reaching the last bar clears it. The window ends at the limit.
    void stepLimit(int delta);
    void clearLimit();
    // Finds the last bar dated date ("yyyy-MM-dd" or "yyyyMMdd"); with asLimit
    // the replay limit goes there, otherwise the window centres on it.
    void locateDate(const QString &date, bool asLimit, bool setCrosshair);
    // The same for bar index of the source bars; nothing for an index
    // outside them.
    void locateIndex(int index, bool asLimit, bool setCrosshair);

    // --- Maps ---------------------------------------------------------------
    int plotWidth() const;  // widget width - right margin - left margin
    int plotHeight() const; // widget height - bottom margin - top margin
    ChartXMap xMap() const;
    int indexToX(int i) const;
    int xToIndex(int x) const;
    // Time keys extrapolated past both ends; see barIndexToTime.
    qint64 indexToTime(int i) const;
    int timeToIndex(qint64 timeKey) const;
    int timeToX(qint64 timeKey) const;

    // Price <-> y over a given range on the active scale.
    double mapPriceToY(double price, double top, double bottom, int height) const;
    double mapYToPrice(double y, double top, double bottom, int height) const;
    // Price <-> y over the widened current range.
    double priceToY(double price) const;
    double yToPrice(double y) const;
    // priceTop/priceBottom widened by 5% on the active scale.
    PriceRange widenedPriceRange() const;
    PriceAxisMap priceAxisMap() const;
    int priceScaleMode() const { return scaleMode; } // 0 linear, 1 logarithmic
    static QString priceText(double price);
    // The price axis: its font and the labels it shows for the bars in view
    // (none without bars). The right margin fits the widest label and the
    // crosshair box of any price in view, never below the design 60 px nor
    // above half the width; rightMarginChanged tells the panes that line up
    // with the plot.
    QFont priceAxisFont() const;
    QStringList priceAxisLabels() const;

    // --- Overlays -----------------------------------------------------------
    void setExRightsEvents(const QVector<XdxrEvent> &events);
    void setTradeMarkers(const QVector<TradeMarker> &markers);
    void clearTradeMarkers();
    void setWaveLines(const QVector<OverlayLine> &lines);
    void setOverlayBoxes(const QVector<OverlayBand> &bands);
    void setBarColorMarks(const QVector<BarColorMark> &marks);
    void setTextLabels(const QVector<OverlayLabel> &labels);
    // The trade markers as last handed in.
    const QVector<TradeMarker> &tradeMarkerList() const { return tradeMarkers; }
    // The four overlay lists as last handed in.
    const QVector<OverlayLine> &waveLineList() const { return overlayLines; }
    const QVector<OverlayBand> &overlayBoxList() const { return overlayFills; }
    const QVector<BarColorMark> &barColorMarkList() const { return barColorMarks; }
    const QVector<OverlayLabel> &textLabelList() const { return overlayTexts; }
    // The tooltip of the trade or ex-rights marker under pos; empty when none.
    QString markerTooltipText(const QPoint &pos) const;
    // How many text labels and trade markers the last paint left out because
    // they would have covered one drawn for an earlier bar (readableMarks).
    int lastSkippedLabels() const { return skippedLabels; }
    int lastSkippedTradeMarkers() const { return skippedTradeMarkers; }
    // How often a series's pyramid was built, and what those kept hold.
    int seriesPyramidBuilds() const { return seriesPyramids.builds(); }
    qint64 seriesPyramidBytes() const { return seriesPyramids.bytes(); }

    // --- Look ---------------------------------------------------------------
    void setWatermarkText(const QString &code, const QString &name);
    void setWatermarkStyle(const StockWatermarkStyle &style);
    void setWatermarkEnabled(bool on);
    void setThemeMode(int mode); // 0 dark, 1 light, 2 gray
    int currentThemeMode() const { return themeMode; }
    void setBandsEnabled(bool on);
    void setDailyBandsVisible(bool on);
    void setIntradayBandVisible(bool on);
    bool isBandsEnabled() const { return bandsEnabled; }
    bool isDailyBandsVisible() const { return dailyBandsVisible; }
    bool isIntradayBandVisible() const { return intradayBandVisible; }
    bool isWatermarkEnabled() const { return watermarkEnabled; }
    QString currentNoticeText() const { return noticeText; }
    void setPriceScaleMode(int mode);
    void setBackgroundColor(const QColor &color);
    void setCandleColors(const QColor &up, const QColor &down, bool upFilled, const QColor &upFill);
    void setNoticeText(const QString &text);

    // --- Drawings (placement, dragging and storage) ---------------------------
    // The drawing mode: a DrawType, 0 none. A mode turns the crosshair off and
    // shows the cross cursor; a half-placed object is dropped. A second level
    // ladder is refused with a warning and the mode stays as it was.
    void setDrawTool(int type);
    int currentDrawTool() const { return drawTool; }
    // The look of new objects: an invalid colour is white, the width 1..10, a
    // pen style outside Qt's a solid line (as stored drawings are read).
    // Emits lastDrawStyleChanged when any of the three changed.
    void setLastDrawStyle(const QColor &color, int width, int penStyle);
    QColor lastDrawStyleColor() const { return lastDrawColor; }
    int lastDrawStyleWidth() const { return lastDrawWidth; }
    int lastDrawStylePen() const { return lastDrawPenStyle; }
    // The objects one chart holds at most: each is painted and hit-tested
    // on every repaint and mouse move. Drawing tools refuse more (with a
    // message); the view keeps stored ones past it unshown.
    static constexpr int MaxDrawings = 1000;
    // The objects' toJson, in drawing order.
    QJsonArray drawingsToJson() const;
    // Replaces every object (and a half-placed one) by those of the array;
    // elements of no known "type" are skipped. Emits nothing.
    void loadDrawings(const QJsonArray &array);
    // Goes up whenever objects of the list are freed: each loadDrawings (the
    // view loads another stock's or period's set) and each deletion. Code
    // that held an object or a point of the chart across an event loop (a
    // menu, a question, a prompt) compares it before acting: a freed
    // object's address is soon reused by a new one, so an address proves
    // nothing.
    int drawingGeneration() const { return drawingsGeneration; }

    // The objects in drawing order (owned by the chart) and the one being
    // placed (null when none).
    const QList<DrawObject *> &drawingList() const { return drawings; }
    const DrawObject *pendingDrawingObject() const { return pendingDrawing; }
    // The object drawn on top at pos (widget pixels), tested from the last
    // to the first; null when none is hit.
    DrawObject *drawingAt(const QPoint &pos) const;
    // The first selected object in drawing order; null when none.
    DrawObject *selectedDrawing() const;
    // Removes object from the chart and deletes it, repaints and emits
    // drawingsUpdated; false (and nothing done) when it is not one of ours.
    // An object held across an event loop is only ours while
    // drawingGeneration() is what it was when the object was taken.
    bool deleteDrawing(DrawObject *object);
    // Locks or unlocks object, repaints and emits drawingsUpdated.
    void setDrawingLocked(DrawObject *object, bool locked);
    // After the caller changed an object: repaint and emit drawingsUpdated.
    void drawingEdited();
    // A right-button range selection has zoomed; the context menu that the
    // same release brings is to be swallowed.
    bool isContextMenuSuppressed() const { return suppressContextMenu; }

public slots:
    void onSubchartCrosshairYChanged(int y);
    void setCrosshairY(int y);
    void setCrosshair(int idx, double price, int x, int y);
    void hideCrosshair();
    bool isCrosshairEnabled() const { return crosshairOn; }
    int getCrosshairX() const { return crosshairX; }
    int getCrosshairY() const { return crosshairY; }
    bool isLimited() const { return window.limitIndex != -1; }
    int marginLeft() const { return leftMargin; }
    int marginTop() const { return topMargin; }
    int marginBottom() const { return bottomMargin; }
    int marginRight() const { return rightMargin; }
    // Highest high and lowest low of the data slots in view, before widening;
    // -1e9 and 1e9 without bars in view.
    double priceTop() const;
    double priceBottom() const;

signals:
    void requestAddSubchart();
    void requestRemoveSubchart();
    void requestAddToBbc();
    void requestAddToFavoritePool();
    void requestAddTradeBuy();
    void requestAddTradeSell();
    void requestClearTradeRecords();
    void frontAdjustToggled(bool on);
    void adjustTypeChanged(AdjustType type);
    // pos = (bar index, price); (-1, 0) when there is no crosshair.
    void crosshairChanged(QPointF pos, int mouseX);
    void viewChanged(int startIndex, int visibleCount);
    void crosshairYChanged(int y);
    void hideSubchartCrosshair();
    void drawingsUpdated();
    void rightMarginChanged(int margin);
    void lastDrawStyleChanged(QColor color, int lineWidth, Qt::PenStyle penStyle);
    void indicatorSettingsClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // View bookkeeping.
    const KLineList &sourceBars() const;
    void rebuildShownBars();
    void recompute(bool rebuild);
    void resetExtremes();
    void findVisibleExtremes();
    void updateLastPriceMark();
    int periodId() const;
    bool realtimeMode() const;
    void switchCrosshairOff();
    // The line stays at its x while the window or the bars move under it:
    // the bar and price under it are read again and the followers told.
    void rereadCrosshair();
    // The same after a move of the window, for a crosshair naming a bar.
    void crosshairFollowsWindow();
    // Shows the marker tooltip at pos, or hides any tooltip.
    void showMarkerTooltip(const QPoint &pos, const QPoint &globalPos);

    // Hooks for the drawing objects: the target levels of some objects widen
    // the range, and the widget owns the objects.
    double widenTopByDrawings(double top, int first, int last) const;
    double widenBottomByDrawings(double bottom, int first, int last) const;
    void paintDrawingObjects(QPainter &p);
    void deleteDrawings();

    // Mouse (kchartwidget_mouse.cpp).
    // The bar under x while an object is placed or dragged: not clamped to
    // the window, so points can go past the last bar; -1 without bars.
    int unclampedIndexAt(int x) const;
    double slotWidthOrOne() const;
    void panTo(int x);
    void moveCrosshair(const QPoint &pos);
    void zoomToSelection(int releaseX);

    // Drawings (kchartwidget_drawing.cpp).
    struct DrawPoint
    {
        qint64 time;
        double price;
    };
    // Where a click or move puts a point: the snap point when one is active.
    DrawPoint drawPointAt(int mouseIndex, double mousePrice) const;
    void updateSnapPoint(const QPoint &pos);
    void pressWithDrawTool(int index, double price);
    // False when nothing was hit (the press goes on to pan).
    bool pressOnDrawings(const QPoint &pos, int index, double price, bool ctrl);
    void pendingFollows(int index, double price, bool ctrl);
    void dragFollows(int index, double price, bool ctrl);
    // True when the release ends there (objects placed with three points).
    bool releasePending();
    void startDrag(DrawObject *object, int handle, int index, double price);
    void finishDrawing(DrawObject *object);
    void replacePending(DrawObject *object);
    void discardPending();
    // A new object of type in the last drawing style.
    DrawObject *newStyledObject(int type) const;
    bool hasLevelLadder() const;

    // Painting (kchartwidget_paint.cpp). Each layer reads the frame of one paint.
    struct PaintFrame;
    void paintChart(QPainter &p);
    void paintGrid(QPainter &p, const PaintFrame &f);
    void paintWatermark(QPainter &p, const PaintFrame &f);
    void paintOverlayFills(QPainter &p, const PaintFrame &f);
    void paintCandles(QPainter &p, const PaintFrame &f);
    void paintBands(QPainter &p, const PaintFrame &f);
    void paintBandLine(QPainter &p, const PaintFrame &f, const QVector<double> &series);
    void paintLastPrice(QPainter &p, const PaintFrame &f);
    void paintExtremeLabels(QPainter &p, const PaintFrame &f);
    void paintExtremeLabel(QPainter &p, const PaintFrame &f, int index, double price, bool isHigh);
    void paintOverlayLines(QPainter &p, const PaintFrame &f);
    void paintOverlayTexts(QPainter &p, const PaintFrame &f);
    void paintDrawings(QPainter &p, const PaintFrame &f);
    void paintTradeMarkers(QPainter &p, const PaintFrame &f);
    void paintSelection(QPainter &p, const PaintFrame &f);
    void paintNotice(QPainter &p, const PaintFrame &f);
    void paintExRightsMarkers(QPainter &p, const PaintFrame &f);
    void paintPriceAxis(QPainter &p, const PaintFrame &f);
    void paintCrosshair(QPainter &p, const PaintFrame &f);
    // The range as painted: a range that cannot be painted is 0..100, then
    // widened on the active scale.
    PriceRange paintedPriceRange() const;
    // The ticks that get labels over range.
    QVector<double> priceAxisTicks(const PriceRange &range) const;
    int priceBoxWidth(const QFontMetrics &bold, const QString &text) const;
    int fittedRightMargin(const PriceRange &range) const;
    void fitRightMargin(const PriceRange &range);
    void computeBands();
    // Where a trade marker's tip sits; false when it is not painted.
    bool tradeMarkerTip(const TradeMarker &marker, const ChartXMap &xs, const PriceAxisMap &ys,
                        QPoint *tip) const;

    KLineList rawBars;
    KLineList shownBars;
    KLineList forwardBars;
    KLineList backwardBars;
    QVector<XdxrEvent> exRightsEvents;
    // Per event, the bar it marks in the whole of exRightsBarsOf (-1: none),
    // kept while the events and the bars stay; the shallow copy of the bars
    // tells: any change to shownBars detaches it from the copy.
    std::vector<int> exRightsBars;
    KLineList exRightsBarsOf;
    QVector<TradeMarker> tradeMarkers;
    QString watermarkCode;
    QString watermarkName;
    bool watermarkEnabled = true;
    StockWatermarkStyle watermarkStyle;
    QImage watermarkImage; // the watermark as last drawn, and what it was drawn from
    QString watermarkKey;
    QVector<QRect> watermarkInk; // the parts of watermarkImage that are not clear, in its pixels
    // startIndex, visibleCount, rightBlankBars and limitIndex.
    ChartViewWindow window;
    int crosshairY = -1;
    int crosshairX = -1;
    int leftMargin = 10;
    int rightMargin = 60;
    int topMargin = 10;
    int bottomMargin = 1;
    bool panning = false;
    int panPressX = 0;
    int panPressY = 0;
    int panStartIndex = 0;
    bool selecting = false;
    int selectX0 = 0;
    int selectX1 = 0;
    bool suppressContextMenu = false;
    bool crosshairOn = false;
    int crosshairIndex = -1;
    double crosshairPrice = 0;
    QList<DrawObject *> drawings; // owned, in drawing order
    int drawingsGeneration = 0;   // see drawingGeneration()
    DrawObject *pendingDrawing = nullptr; // owned until appended
    int drawTool = 0;
    int pendingStage = 0;
    DrawObject *dragObject = nullptr; // not owned
    int dragHandle = 0;
    int dragPressIndex = -1;
    double dragPressPrice = 0;
    bool showIndicators = true;
    bool bandsEnabled = false;
    bool labaLineVisible = true;
    bool dailyBandsVisible = true;
    bool intradayBandVisible = false;
    bool frontAdjusted = false;
    int adjustType = AdjustNone;
    int scaleMode = 1; // priceScaleMode: 0 linear, 1 logarithmic
    QVector<double> bandLine1;
    QVector<double> bandLine2;
    QVector<double> bandLine3;
    bool bandsStale = true; // the band series no longer match shownBars
    QVector<OverlayLine> overlayLines;
    QVector<OverlayBand> overlayFills;
    QVector<BarColorMark> barColorMarks;
    QVector<OverlayLabel> overlayTexts;
    int skippedLabels = 0;
    int skippedTradeMarkers = 0;
    LabelFontCache labelFonts;
    ShapedTextCache shapedTexts; // the axis, price and notice texts
    // What placing a text label needs that does not move with the view (its
    // font, text width, leader and log price), one per label, kept while the
    // labels, the fonts and the scaled sizes they were made with stay.
    struct LabelLayout
    {
        int font = 0;
        int width = 0;
        int leaderLen = 0;
        double ln = 0; // of the label's price, for a log axis
    };
    std::vector<LabelLayout> labelLayouts;
    int labelLayoutsFonts = -1; // labelFonts' generation they were made in
    QVector<QPair<int, int>> labelLayoutsSizes; // design -> scaled pixels they were made with
    std::vector<int> labelOrder; // the labels by bar, list order within a bar
    std::vector<int> labelSlots; // per label in view, its place among this frame's placed labels
    SeriesPyramidCache seriesPyramids; // the drawn series' column extremes, across frames
    mutable VisibleBarRange visibleBarRange; // shownBars' high and low per 64 bars, across frames
    QColor lastDrawColor = Qt::white;
    int lastDrawWidth = 1;
    int lastDrawPenStyle = Qt::SolidLine;
    bool snapActive = false;
    int snapIndex = -1;
    double snapPrice = 0;
    int snapX = 0;
    int snapY = 0;
    int snapRadius = 8; // Manhattan pixels, not scaled
    QString noticeText;
    bool extremesValid = false;
    int highIndex = -1;
    int lowIndex = -1;
    double highPrice = 0;
    double lowPrice = 0;
    bool lastPriceValid = false;
    double lastPrice = 0;
    QColor lastPriceColor;
    int themeMode = 0;
    QColor backgroundColor = Qt::black;
    QColor upColor = Qt::red;
    QColor downColor = QColor(0, 255, 255);
    bool upFilled = false;
    QColor upFillColor = Qt::red;
};

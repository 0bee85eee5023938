#pragma once

#include "dragpayloads.h"
#include "klinedata.h"

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

class KChartWidget;
class QDrag;

// The date a drag of this bar carries: the bar's date text, else for a minute
// period the day packed in its time key; empty when neither gives one.
QString infoBarDragDate(const ChartShow::KLineData &bar, int periodId);

// "1分钟" .. "年线"; "日线" for the day period and any unknown id.
QString infoBarPeriodLabel(int periodId);

// One text drawn on the information bar, at x on the baseline.
struct InfoBarSegment
{
    int x = 0;
    QString text;
    QColor color;
};

// The one-line strip above a chart view's candlestick chart: the period of the
// chart and, for a stock, its industry, latest concept and circulating market
// value. Dragging it hands the stock and the date of the shown bar (the
// crosshair bar, else the last bar in view) to the pools; an index is not
// dragged.
//
// The owner connects the chart's crosshairChanged and viewChanged to the two
// slots and feeds the setters. GUI thread only.
class InfoBarWidget : public QWidget
{
    Q_OBJECT
public:
    // chart is not owned and may be null.
    explicit InfoBarWidget(KChartWidget *chart, QWidget *parent = nullptr);

    void setStock(const QString &code, const QString &name);
    void setPeriodId(int periodId);
    // An index shows only the period label and starts no drag.
    void setIndexMode(bool on);
    void setThemeMode(int theme); // 0 dark, 1 light, 2 gray
    // A 1-pixel line along the top edge.
    void setTopBorderVisible(bool on);
    // Invalid colours are ignored; a translucent one lets the parent show through.
    void setBackgroundColor(const QColor &color);
    // floatValue comes formatted; an invalid conceptColor means the default.
    void setExtraInfo(const QString &industry, const QString &concept, const QString &floatValue,
                      const QColor &conceptColor);
    // The concept's colour alone (a skin switch); invalid means the default.
    void setConceptColor(const QColor &color);

    // The bar the strip refers to; -1 without a chart or bars.
    int shownBarIndex() const;
    // The texts painted, left to right; empty when only the background shows.
    // Fitted to the strip's width: shorter labels, then cut names, never a
    // cut market value.
    QVector<InfoBarSegment> segments() const;
    // The font the texts are painted in.
    QFont barFont() const;

public slots:
    void onCrosshairChanged(QPointF pos, int mouseX);
    void onViewChanged(int startIndex, int visibleCount);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Runs the drag with the copy action and returns how it ended; tests
    // override it to look at the drag without a drop target.
    virtual Qt::DropAction execDrag(QDrag *drag);

private:
    QPixmap dragPixmap(const QString &text) const;

    KChartWidget *chart;
    QString code;
    QString name;
    int periodId = 5;
    int crosshairIndex = -1;
    int themeMode = 0;
    QColor background = Qt::black;
    QPoint pressPos;
    // Set when a drag came to nothing, so holding the button does not start
    // another one; cleared by the next press or release.
    bool dragBlocked = false;
    bool indexMode = false;
    bool topBorder = false;
    QString industry;
    QString concept;
    QString floatValue;
    QColor conceptColor;
};

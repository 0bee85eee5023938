#pragma once

// One view of the training room's chart pair, as the room drives it: the
// stock, period and replay calls the room's rules decide on, what they read
// back, and the signals they follow. The room works only through this, so
// its rules (period sync, anchors, following, stepping) can be checked
// against a view that records the calls; ChartPairView is the one the
// program uses, over a real ChartView.
//
// A rule that needs more of the chart view adds it here (and to the test
// view); drawing, look and bar intake that no rule decides on may use
// chartView() directly.
//
// GUI thread only.

#include "chartoverlays.h"
#include "chartview.h"
#include "klinedata.h"
#include "period.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QWidget;

class PairView : public QObject
{
    Q_OBJECT
public:
    explicit PairView(QObject *parent = nullptr);

    // The widget that shows the chart (filtered for the reference line and
    // the focus); null when gone.
    virtual QWidget *widget() const = 0;
    // The chart view behind it; null for a test view or when gone.
    virtual ChartView *chartView() const = 0;

    virtual QString viewId() const = 0;
    virtual QString code() const = 0;
    virtual QString name() const = 0;
    virtual int periodId() const = 0;
    virtual bool isIndexView() const = 0;
    virtual QString indexSymbol() const = 0;
    virtual int barCount() const = 0;
    virtual QString lastBarDate() const = 0;
    // Where the cursor stands, as jumpToDate takes it: the day, with the
    // minute after it on a minute bar before the close. What the room hands
    // to another view or keeps as an anchor.
    virtual QString cursorTime() const = 0;
    virtual bool isShowingLatest() const = 0;
    virtual bool needsFutureBars(int n) const = 0;
    virtual int visibleCount() const = 0;

    virtual void setSymbol(const QString &code, const QString &name) = 0;
    virtual void setPeriod(int periodId) = 0;
    virtual void switchPeriod(int periodId) = 0;
    virtual void jumpToDate(const QString &date) = 0;
    virtual void backToLatest() = 0;
    virtual void stepBars(int n) = 0;
    virtual bool scrollToDate(const QString &date) = 0;
    virtual void appendMinuteBars(const KLineList &minutes) = 0;
    virtual void cancelLoadMore() = 0;
    virtual void setTradeRecords(const QVector<TradeMark> &marks) = 0;
    virtual void clearTradeRecords() = 0;
    virtual void setRealtimeRequestMode(bool on) = 0;
    virtual void setUseWjfRealtime(bool on) = 0;
    virtual void setMinVisibleCount(int n) = 0;
    virtual void setInitialVisibleCount(int n) = 0;
    // Shows n bars; how many it shows (0 without bars).
    virtual int setVisibleCount(int n) = 0;
    virtual void setWatermarkEnabled(bool on) = 0;
    virtual void setTheme(int theme, const QColor &background) = 0;

signals:
    void periodChanged(QString viewId, Period period);
    void latestDailyChanged(QString viewId, QString symbol, QString name, double close, double chg, double pct);
    void addToFavoritePoolRequested(QString code, QString name);
    void wjfLoadMoreRequested(QString viewId);
    void chanGlobalEnabledChanged(bool enabled);
    void futureMinutesAppended(QString viewId, QString symbol, QVector<ChartShow::KLineData> minutes);
};

// Both views show one instrument: the same code, and both an index or both
// not (000001 is 上证指数 and 平安银行). False when either is null.
bool showSameInstrument(const PairView *a, const PairView *b);

// A PairView over a chart view; it passes every call on and relays the
// view's signals. It lives as a child of the view, so it goes with it.
class ChartPairView : public PairView
{
    Q_OBJECT
public:
    explicit ChartPairView(ChartView *view);

    QWidget *widget() const override;
    ChartView *chartView() const override { return view; }

    QString viewId() const override;
    QString code() const override;
    QString name() const override;
    int periodId() const override;
    bool isIndexView() const override;
    QString indexSymbol() const override;
    int barCount() const override;
    QString lastBarDate() const override;
    QString cursorTime() const override;
    bool isShowingLatest() const override;
    bool needsFutureBars(int n) const override;
    int visibleCount() const override;

    void setSymbol(const QString &code, const QString &name) override;
    void setPeriod(int periodId) override;
    void switchPeriod(int periodId) override;
    void jumpToDate(const QString &date) override;
    void backToLatest() override;
    void stepBars(int n) override;
    bool scrollToDate(const QString &date) override;
    void appendMinuteBars(const KLineList &minutes) override;
    void cancelLoadMore() override;
    void setTradeRecords(const QVector<TradeMark> &marks) override;
    void clearTradeRecords() override;
    void setRealtimeRequestMode(bool on) override;
    void setUseWjfRealtime(bool on) override;
    void setMinVisibleCount(int n) override;
    void setInitialVisibleCount(int n) override;
    int setVisibleCount(int n) override;
    void setWatermarkEnabled(bool on) override;
    void setTheme(int theme, const QColor &background) override;

private:
    QPointer<ChartView> view;
};

#pragma once

// A chart view of the training room's pair that records every call and
// replays a list of trading days instead of loading bars: the cursor is the
// last shown bar, jumpToDate puts it on the last day up to the date (history
// mode), stepBars moves it, backToLatest puts it on the last day (live).
// Period changes emit periodChanged as the real view does. A day may carry
// the minute of its bar ("yyyy-MM-dd HH:mm"): a minute chart's bars.

#include "historydates.h"
#include "pairview.h"

#include <QStringList>
#include <QWidget>

#include <algorithm>

class RecordingPairView : public PairView
{
    Q_OBJECT
public:
    RecordingPairView(const QString &viewId, QWidget *host)
        : id(viewId)
        , surface(new QWidget(host))
    {
        setParent(surface);
    }

    // What the page did to the view, oldest first: "setSymbol 600000",
    // "switchPeriod 6", "jumpToDate 2024-01-05", "stepBars -1", ...
    QStringList calls;
    // The view's days ("yyyy-MM-dd" or "yyyy-MM-dd HH:mm", ascending); each
    // is one bar.
    QStringList days;
    int cursor = -1;
    bool history = false;
    int barsOverride = -1;     // barCount when not -1
    bool futureNeeded = false; // needsFutureBars
    int visible = 0;           // visibleCount

    void setDays(const QStringList &list)
    {
        days = list;
        cursor = days.size() - 1;
    }
    // Calls whose text starts with prefix.
    QStringList callsOf(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : calls) {
            if (c.startsWith(prefix))
                out << c;
        }
        return out;
    }

    QWidget *widget() const override { return surface; }
    ChartView *chartView() const override { return nullptr; }
    QString viewId() const override { return id; }
    QString code() const override { return shownCode; }
    QString name() const override { return shownName; }
    int periodId() const override { return period; }
    // As the chart view decides: by the name (the seven index names).
    bool isIndexView() const override
    {
        static const QStringList indexNames{QStringLiteral("上证指数"), QStringLiteral("深圳成指"),
                                            QStringLiteral("科创50"),   QStringLiteral("创业板指"),
                                            QStringLiteral("中证500"),  QStringLiteral("沪深300"),
                                            QStringLiteral("中证1000")};
        return indexNames.contains(shownName);
    }
    QString indexSymbol() const override { return QString(); }
    int barCount() const override { return barsOverride >= 0 ? barsOverride : days.size(); }
    QString lastBarDate() const override { return cursorTime().left(10); }
    QString cursorTime() const override { return cursor >= 0 && cursor < days.size() ? days.at(cursor) : QString(); }
    bool isShowingLatest() const override { return !history && cursor == days.size() - 1; }
    bool needsFutureBars(int) const override { return futureNeeded; }
    int visibleCount() const override { return visible; }

    void setSymbol(const QString &code, const QString &name) override
    {
        calls << QStringLiteral("setSymbol %1 %2").arg(code, name);
        QString digits;
        for (const QChar c : code) {
            if (c.isDigit())
                digits += c;
        }
        shownCode = digits.isEmpty() ? code : digits;
        shownName = name;
    }
    void setPeriod(int p) override { changePeriod(QStringLiteral("setPeriod"), p); }
    void switchPeriod(int p) override { changePeriod(QStringLiteral("switchPeriod"), p); }
    void jumpToDate(const QString &date) override
    {
        calls << QStringLiteral("jumpToDate ") + date;
        history = true;
        const qint64 moment = replayMomentKey(date);
        cursor = -1;
        for (int i = 0; i < days.size(); ++i) {
            if (replayMomentKey(days.at(i)) <= moment)
                cursor = i;
        }
    }
    void backToLatest() override
    {
        calls << QStringLiteral("backToLatest");
        history = false;
        cursor = days.size() - 1;
    }
    void stepBars(int n) override
    {
        calls << QStringLiteral("stepBars %1").arg(n);
        if (!days.isEmpty())
            cursor = std::max(0, std::min(int(days.size()) - 1, cursor + n));
    }
    bool scrollToDate(const QString &date) override
    {
        calls << QStringLiteral("scrollToDate ") + date;
        const int i = days.lastIndexOf(date);
        if (i < 0)
            return false;
        cursor = i;
        return true;
    }
    void appendMinuteBars(const KLineList &minutes) override
    {
        calls << QStringLiteral("appendMinuteBars %1").arg(minutes.size());
        emit futureMinutesAppended(id, shownCode, minutes); // as the chart view does
    }
    void cancelLoadMore() override { calls << QStringLiteral("cancelLoadMore"); }
    void setTradeRecords(const QVector<TradeMark> &marks) override
    {
        calls << QStringLiteral("setTradeRecords %1").arg(marks.size());
    }
    void clearTradeRecords() override { calls << QStringLiteral("clearTradeRecords"); }
    void setRealtimeRequestMode(bool on) override { calls << QStringLiteral("setRealtimeRequestMode %1").arg(on); }
    void setUseWjfRealtime(bool on) override { calls << QStringLiteral("setUseWjfRealtime %1").arg(on); }
    void setMinVisibleCount(int n) override { calls << QStringLiteral("setMinVisibleCount %1").arg(n); }
    void setInitialVisibleCount(int n) override { calls << QStringLiteral("setInitialVisibleCount %1").arg(n); }
    int setVisibleCount(int n) override
    {
        calls << QStringLiteral("setVisibleCount %1").arg(n);
        visible = std::min(n, int(days.size()));
        return visible;
    }
    void setWatermarkEnabled(bool on) override { calls << QStringLiteral("setWatermarkEnabled %1").arg(on); }
    void setTheme(int theme, const QColor &) override { calls << QStringLiteral("setTheme %1").arg(theme); }

    // The view reports a period change of its own (its context menu, a key).
    void changePeriod(const QString &how, int p)
    {
        calls << QStringLiteral("%1 %2").arg(how).arg(p);
        if (p == period)
            return;
        period = p;
        emit periodChanged(id, Period(p));
    }

private:
    QString id;
    QWidget *surface;
    QString shownCode;
    QString shownName;

public:
    int period = PeriodDay; // set directly: a period the view holds without reporting it
};

/*
 * Lets the training room drive a chart it does not own. Calls go straight to the chart through a
 * QPointer, and the chart's signals come back with their arguments unchanged. The pointer turns
 * null when the chart is destroyed, so each call tests it first: commands then do nothing, and
 * questions answer with an empty text, 0, false or a null pointer, except the period id, which
 * becomes -1. Nothing is cached here, so an answer is what the chart says at that moment.
 */
#include "pairview.h"

#include "chartview.h"

PairView::PairView(QObject *parent)
    : QObject(parent)
{
}

bool showSameInstrument(const PairView *a, const PairView *b)
{
    // The null tests come first, so the codes are read only when both views exist. Codes are
    // compared as they stand: "SH600000" and "600000" count as different, and two non-index views
    // with empty codes count as the same.
    return a && b && a->code() == b->code() && a->isIndexView() == b->isIndexView();
}

ChartPairView::ChartPairView(ChartView *chart)
    : PairView(chart)
    , view(chart)
{
    // Signal to signal, with no filtering. The favourite-pool and chan signals carry no view id,
    // so a receiver that must know which chart spoke has to connect per view.
    connect(chart, &ChartView::periodChanged, this, &PairView::periodChanged);
    connect(chart, &ChartView::latestDailyChanged, this, &PairView::latestDailyChanged);
    connect(chart, &ChartView::addToFavoritePoolRequested, this, &PairView::addToFavoritePoolRequested);
    connect(chart, &ChartView::wjfLoadMoreRequested, this, &PairView::wjfLoadMoreRequested);
    connect(chart, &ChartView::chanGlobalEnabledChanged, this, &PairView::chanGlobalEnabledChanged);
    connect(chart, &ChartView::futureMinutesAppended, this, &PairView::futureMinutesAppended);
}

QWidget *ChartPairView::widget() const { return view; }
QString ChartPairView::viewId() const { return view ? view->viewId() : QString(); }
QString ChartPairView::code() const { return view ? view->code() : QString(); }
QString ChartPairView::name() const { return view ? view->name() : QString(); }
// -1 rather than 0, because 0 is the id of the one-minute period.
int ChartPairView::periodId() const { return view ? view->periodId() : -1; }
bool ChartPairView::isIndexView() const { return view && view->isIndexView(); }
QString ChartPairView::indexSymbol() const { return view ? view->indexSymbol() : QString(); }
int ChartPairView::barCount() const { return view ? view->barCount() : 0; }
QString ChartPairView::lastBarDate() const { return view ? view->lastBarDate() : QString(); }
// May be empty, so a caller that keeps it as an anchor has to allow for that.
QString ChartPairView::cursorTime() const { return view ? view->cursorTime() : QString(); }
bool ChartPairView::isShowingLatest() const { return view && view->isShowingLatest(); }
bool ChartPairView::needsFutureBars(int n) const { return view && view->needsFutureBars(n); }
int ChartPairView::visibleCount() const { return view ? view->visibleCount() : 0; }

void ChartPairView::setSymbol(const QString &code, const QString &name)
{
    if (view)
        view->setSymbol(code, name);
}

void ChartPairView::setPeriod(int periodId)
{
    if (view)
        view->setPeriod(periodId);
}

void ChartPairView::switchPeriod(int periodId)
{
    if (view)
        view->switchPeriod(periodId);
}

void ChartPairView::jumpToDate(const QString &date)
{
    if (view)
        view->jumpToDate(date);
}

void ChartPairView::backToLatest()
{
    if (view)
        view->backToLatest();
}

void ChartPairView::stepBars(int n)
{
    if (view)
        view->stepBars(n);
}

bool ChartPairView::scrollToDate(const QString &date)
{
    return view && view->scrollToDate(date);
}

void ChartPairView::appendMinuteBars(const KLineList &minutes)
{
    if (view)
        view->appendMinuteBars(minutes);
}

void ChartPairView::cancelLoadMore()
{
    if (view)
        view->cancelLoadMore();
}

void ChartPairView::setTradeRecords(const QVector<TradeMark> &marks)
{
    if (view)
        view->setTradeRecords(marks);
}

void ChartPairView::clearTradeRecords()
{
    if (view)
        view->clearTradeRecords();
}

void ChartPairView::setRealtimeRequestMode(bool on)
{
    if (view)
        view->setRealtimeRequestMode(on);
}

void ChartPairView::setUseWjfRealtime(bool on)
{
    if (view)
        view->setUseWjfRealtime(on);
}

void ChartPairView::setMinVisibleCount(int n)
{
    if (view)
        view->setMinVisibleCount(n);
}

void ChartPairView::setWatermarkEnabled(bool on)
{
    if (view)
        view->setWatermarkEnabled(on);
}

void ChartPairView::setTheme(int theme, const QColor &background)
{
    if (view)
        view->setTheme(theme, background);
}

void ChartPairView::setInitialVisibleCount(int n)
{
    if (view)
        view->setInitialVisibleCount(n);
}

int ChartPairView::setVisibleCount(int n)
{
    // A gone chart gives the same 0 as a chart without bars.
    return view ? view->setVisibleCount(n) : 0;
}

#include "testmain.h"
#include "barserverrig.h"

#include "chartindicatorcontroller.h"
#include "chartservice.h"
#include "charttemplatestore.h"
#include "chartview.h"
#include "clock.h"
#include "fakebarserver.h"
#include "globals.h"
#include "histroypage.h"
#include "indicatorconfig.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "pairview.h"
#include "replaymarket.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "subchartwidget.h"
#include "timeaxiswidget.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>

#include <limits>
#include <memory>

// Seeded random sequences of what a user does in the training room, on the
// room's real pair of chart views with the fake bar server (its histories
// end at their date, as the market's do), with the replay's invariants
// checked after every event. A failure names its seed and the events that
// led to it; run one seed again with ReplaySequenceTest::oneSeed and
// KELVANE_REPLAY_SEED=<seed>, more with KELVANE_REPLAY_SEEDS=<n>.
//
// The invariants:
//  I1 a view shows nothing after its cursor: the candles are the cut, and
//     so are the panes' series, the overlays, the axis labels, the trade
//     markers and the Chan request made of them;
//  I2 a replay's view hands on the moment its shown data is complete at
//     (read from the data itself: each minute of this market has a price of
//     its own, so a bar's close names the last minute it holds);
//  I3 the header shows the upper chart's cursor bar;
//  I4 no view linked to the replay (the upper one; the lower one in 多周期
//     and 股票比对) shows data after the replay's moment, the moment the
//     user last set (a stock shown at a date, a step, 最新);
//  I5 in 多周期 the lower chart of the same stock stands on its last bar
//     complete at the upper chart's moment;
//  I6 a forward step moves while the market has a day after the cursor's
//     (a step past a history asks for the next day's minutes), and a live
//     bar leaves a view the user stepped back where it was;
//  I7 nothing waits for good: every load, load-more and minute request ends.

namespace {

enum Event {
    Show,
    Step,
    WizardStep,
    PeriodSwitch,
    Focus,
    ViewMode,
    OpenStock,
    Align,
    LoadMore,
    Latest,
    Realtime,
    Template,
    LiveBar,
    Trades,
    HoldAnswers,
    ReleaseAnswers,
    Reload,
    EventCount
};

const char *const eventNames[EventCount] = {
    "show at a date", "step", "前一日/后一日", "period", "focus", "view mode", "个股", "对齐股票",
    "load more", "最新", "实时", "template", "live bar", "trades", "answers held", "answers come", "room shown again"};

// How often each event is picked.
const int weights[EventCount] = {6, 12, 5, 8, 3, 4, 3, 3, 3, 2, 3, 2, 4, 2, 2, 2, 2};

const QStringList codes = {QStringLiteral("600300"), QStringLiteral("600301")};
const QStringList periodNames = {QString(), QStringLiteral("MIN1"), QStringLiteral("MIN5"), QStringLiteral("MIN15"),
                                 QStringLiteral("MIN30"), QStringLiteral("MIN60"), QStringLiteral("DAY"),
                                 QStringLiteral("WEEK"), QStringLiteral("MONTH"), QStringLiteral("QUARTER"),
                                 QStringLiteral("YEAR")};

constexpr qint64 AtLatest = std::numeric_limits<qint64>::max();
// Where the market's data ends: a view there without a cursor is live.
const QString dataEndOfMarket = QStringLiteral("2024-02-09");

QString momentText(qint64 key)
{
    return key == AtLatest ? QStringLiteral("the latest") : QString::number(key);
}

} // namespace

class ReplaySequence
{
public:
    ReplaySequence(quint32 seed, int length) : seed(seed), length(length), rng(seed) {}
    bool run(QString *failure);

    QVector<Event> events;

private:
    bool start();
    Event pick();
    bool perform(Event e);
    bool settle();
    bool check(Event e);
    bool checkView(const QString &id);
    bool fail(const QString &what);

    ChartView *chart(const QString &id) const { return room->page->chartServiceObject()->view(id); }
    PairView *pair(const QString &id) const { return room->page->pairView(id); }
    QString focusedId() const
    {
        PairView *f = room->page->focusedPairView();
        return f ? f->viewId() : HistroyPage::mainViewId();
    }
    // The view a step of the room drives, as the room picks it; empty when
    // the room steps nothing.
    QString driverOfStep(bool wizard) const;
    QString dataEnd(const ChartView *view) const;
    static qint64 key(const QString &moment) { return moment.isEmpty() ? 0 : replayMomentKey(moment); }
    bool linked(const QString &id) const;
    static bool live(const ChartView *view);

    const quint32 seed;
    const int length;
    QRandomGenerator rng;
    std::unique_ptr<FakeBarServer> server;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RoomFixture> room;
    QStringList descriptions;
    QString failureText;
    // The replay's moment as the user last set it.
    qint64 roomMoment = AtLatest;
    bool held = false;
    int heldFor = 0;
    QStringList templates;
    // What the event before a check saw and did.
    QString stepDriver;
    int stepSign = 0;
    qint64 momentBefore = 0;
    QHash<QString, QString> steppedBack; // view -> its moment, for a live bar
    QString stepWhileHeld;               // the view a step drove while answers were held
};

bool ReplaySequence::fail(const QString &what)
{
    failureText = QStringLiteral("seed %1, event %2 (%3): %4\nevents: %5")
                      .arg(seed)
                      .arg(events.size())
                      .arg(descriptions.isEmpty() ? QStringLiteral("start") : descriptions.last(), what,
                           descriptions.join(QStringLiteral("; ")));
    return false;
}

bool ReplaySequence::start()
{
    server = TestSupport::listeningBarServer(30000);
    if (!server)
        return fail(QStringLiteral("no bar server"));
    server->setAnchorsEndHistory(true);
    for (const QString &code : codes)
        ReplayMarket::serve(*server, code.toUInt());
    prompts = std::make_unique<ScriptedPrompts>();
    Clock::pin(QDateTime(QDate(2024, 2, 9), QTime(15, 30)));
    currentDataDate = QStringLiteral("2024-02-09");
    wjfRealtimeEnabled = false;
    room = std::make_unique<RoomFixture>();
    if (!room->build(false))
        return fail(QStringLiteral("no room"));
    room->window->show();
    if (!QTest::qWaitForWindowExposed(room->window.get()))
        return fail(QStringLiteral("the room is not shown"));
    HistroyPage *page = room->page;
    page->requestChartReload(false);
    for (const QString &id : {HistroyPage::mainViewId(), HistroyPage::subViewId()}) {
        chart(id)->setRealtimeWaitTimes(30, 100);
        // Two templates of each view: other indicators, other panes.
        for (const QStringList &types : {QStringList{QStringLiteral("macd")},
                                         QStringList{QStringLiteral("rsi"), QStringLiteral("kdj")}}) {
            IndicatorViewConfig config;
            IndicatorInstance main;
            main.instanceId = makeInstanceId(QStringLiteral("boll"));
            main.typeId = QStringLiteral("boll");
            config.main = {main};
            config.subCount = types.size();
            for (int i = 0; i < types.size(); ++i) {
                IndicatorInstance sub;
                sub.instanceId = makeInstanceId(types.at(i));
                sub.typeId = types.at(i);
                config.subs.insert(i + 1, SubIndicatorEntry{i + 1, sub});
            }
            const QString id_ = makeTemplateId();
            const QJsonObject state{{QStringLiteral("indicatorView"), indicatorConfigToJson(config)},
                                    {QStringLiteral("splitters"), QJsonObject()}};
            const QDateTime now = QDateTime::currentDateTimeUtc();
            if (!writeTemplateFile(id, id_, types.join(QLatin1Char('+')), state, now, now, nullptr)
                || !upsertTemplateInIndex(id, ChartTemplateMeta{id_, types.join(QLatin1Char('+')), now, now},
                                          nullptr))
                return fail(QStringLiteral("no template"));
            templates << id + QLatin1Char('|') + id_;
        }
    }
    return true;
}

Event ReplaySequence::pick()
{
    int total = 0;
    for (int w : weights)
        total += w;
    int r = int(rng.bounded(total));
    for (int e = 0; e < EventCount; ++e) {
        if (r < weights[e])
            return Event(e);
        r -= weights[e];
    }
    return Step;
}

QString ReplaySequence::driverOfStep(bool wizard) const
{
    HistroyPage *page = room->page;
    if (page->viewMode == 2)
        return focusedId();
    if (page->viewMode == 1) {
        PairView *main = page->mainView();
        if (!wizard && (!main || main->periodId() != PeriodDay))
            return QString();
        return HistroyPage::mainViewId();
    }
    PairView *target = page->targetView();
    return target ? target->viewId() : QString();
}

QString ReplaySequence::dataEnd(const ChartView *view) const
{
    const KLineList &shown = view->chartWidget()->shownBarList();
    return shown.isEmpty() ? QString() : ReplayMarket::dataEnd(shown.last(), view->periodId());
}

bool ReplaySequence::linked(const QString &id) const
{
    const HistroyPage *page = room->page;
    if (id == HistroyPage::mainViewId())
        return true;
    return page->viewMode == 1 ? showSameInstrument(page->mainView(), page->subView()) : page->viewMode == 2;
}

bool ReplaySequence::perform(Event e)
{
    HistroyPage *page = room->page;
    QString what = QString::fromUtf8(eventNames[e]);
    stepDriver.clear();
    stepSign = 0;
    steppedBack.clear();
    switch (e) {
    case Show: {
        ChartCmd cmd;
        cmd.code = codes.at(int(rng.bounded(codes.size())));
        cmd.name = cmd.code == codes.first() ? QStringLiteral("甲") : QStringLiteral("乙");
        const QVector<QDate> days = ReplayMarket::tradingDays();
        cmd.date = days.at(5 + int(rng.bounded(days.size() - 5))).toString(QStringLiteral("yyyy-MM-dd"));
        cmd.period = periodNames.at(int(rng.bounded(periodNames.size())));
        cmd.command = QStringLiteral("SHOW_HISTORY");
        const QString target = focusedId();
        what += QStringLiteral(" %1 %2 %3 on %4").arg(cmd.code, cmd.date, cmd.period, target);
        page->handleChartCommand(target, cmd);
        roomMoment = page->realtimeMode ? AtLatest : key(cmd.date);
        break;
    }
    case Step:
    case WizardStep: {
        const int sizes[] = {-10, -1, 1, 10};
        int n = sizes[rng.bounded(4)];
        if (e == WizardStep)
            n = n < 0 ? -1 : 1;
        stepDriver = driverOfStep(e == WizardStep);
        stepSign = n > 0 ? 1 : -1;
        // A view still loading steps the bars it shows; its load then
        // stands where it was sent, so only a settled view must move.
        momentBefore = stepDriver.isEmpty() || held || chart(stepDriver)->awaitsBars()
                           ? 0
                           : key(dataEnd(chart(stepDriver)));
        what += QStringLiteral(" %1 (%2)").arg(n).arg(stepDriver.isEmpty() ? QStringLiteral("none") : stepDriver);
        if (e == Step)
            page->stepReplay(n);
        else
            page->onKeyWizardSearch(n < 0 ? QStringLiteral("前一日") : QStringLiteral("后一日"), QString(), QString(),
                                    QString());
        break;
    }
    case PeriodSwitch: {
        const int p = int(rng.bounded(10));
        what += QStringLiteral(" %1 on %2").arg(p).arg(focusedId());
        page->periodActions.at(p)->trigger();
        break;
    }
    case Focus: {
        const QString id = rng.bounded(2) ? HistroyPage::subViewId() : HistroyPage::mainViewId();
        what += QLatin1Char(' ') + id;
        emit chart(id)->focused(id, true);
        break;
    }
    case ViewMode: {
        const int mode = int(rng.bounded(3));
        what += QLatin1Char(' ') + QString::number(mode);
        page->viewModeGroup->actions().at(mode)->trigger();
        break;
    }
    case OpenStock: {
        const QString code = codes.at(int(rng.bounded(codes.size())));
        what += QLatin1Char(' ') + code;
        page->onKeyWizardSearch(QStringLiteral("个股"), code, code == codes.first() ? QStringLiteral("甲") : QStringLiteral("乙"),
                                QString());
        if (page->realtimeMode)
            roomMoment = AtLatest;
        break;
    }
    case Align: {
        // 股票比对 first, as a user aligns only there.
        if (page->viewMode != 2) {
            what += QStringLiteral(" after 股票比对");
            page->viewModeGroup->actions().at(2)->trigger();
        }
        if (page->viewMode != 2)
            return true; // refused in 实时
        page->alignCompareViews();
        break;
    }
    case LoadMore: {
        const QString id = focusedId();
        what += QLatin1Char(' ') + id;
        ChartView *view = chart(id);
        view->requestOlderBars(30, std::max(1, view->visibleCount()));
        break;
    }
    case Latest: {
        const bool acts = page->viewMode != 1 || (page->mainView() && page->mainView()->periodId() == PeriodDay);
        page->jumpToLatest();
        if (acts)
            roomMoment = AtLatest;
        break;
    }
    case Realtime: {
        const bool on = !page->realtimeMode;
        what += on ? QStringLiteral(" on") : QStringLiteral(" off");
        page->setRealtimeMode(on);
        if (on)
            roomMoment = AtLatest;
        break;
    }
    case Template: {
        const QString pickT = templates.at(int(rng.bounded(templates.size())));
        const QString id = pickT.section(QLatin1Char('|'), 0, 0);
        what += QLatin1Char(' ') + pickT;
        chart(id)->applyTemplate(pickT.section(QLatin1Char('|'), 1), false);
        break;
    }
    case LiveBar: {
        if (!page->realtimeMode)
            return true;
        // Today's bar again, as the gateway sends it while it trades: the
        // same figures, so the market stays what it is.
        for (const QString &id : page->feedViewIds()) {
            ChartView *view = chart(id);
            if (view->chartWidget()->isLimited() && !view->awaitsBars())
                steppedBack.insert(id, view->cursorTime());
        }
        const QString code = page->mainView()->code();
        const QVector<QDate> days = ReplayMarket::tradingDays();
        const int i = days.size() - 1;
        const float close = ReplayMarket::minutePrice(days.last(), i, ReplayMarket::MinutesADay);
        room->gateway.pushBar(FakeKlineGateway::bar(
            QStringLiteral("sh"), code, QStringLiteral("1d"), QDateTime(days.last(), QTime(0, 0)).toMSecsSinceEpoch(),
            ReplayMarket::minutePrice(days.last(), i, 1), close + 0.5, close - 0.5, close, ReplayMarket::MinutesADay, 0));
        break;
    }
    case Trades: {
        // Three trades of the upper chart's stock, anywhere in the market's
        // time, some after the cursor.
        QVector<TradeMark> marks;
        const QVector<QDate> days = ReplayMarket::tradingDays();
        const QVector<int> minutes = ReplayMarket::tradingMinutes();
        for (int i = 0; i < 3; ++i) {
            TradeMark mark;
            mark.side = int(rng.bounded(2));
            const int m = minutes.at(int(rng.bounded(minutes.size())));
            mark.time = QDateTime(days.at(int(rng.bounded(days.size()))), QTime(m / 60, m % 60)).toSecsSinceEpoch();
            mark.price = 10;
            mark.quantity = 100;
            marks << mark;
        }
        chart(HistroyPage::mainViewId())->setTradeRecords(marks);
        break;
    }
    case HoldAnswers:
        server->setSilent(true);
        held = true;
        heldFor = 0;
        break;
    case ReleaseAnswers:
        server->setSilent(false);
        server->answerPending();
        held = false;
        break;
    case Reload:
        page->reloadChartPair();
        page->syncSubViewOnShow();
        break;
    case EventCount:
        break;
    }
    events << e;
    descriptions << what;
    return true;
}

bool ReplaySequence::settle()
{
    if (held && ++heldFor > 4) {
        // Late answers come, at the latest now.
        server->setSilent(false);
        server->answerPending();
        held = false;
        descriptions.last() += QStringLiteral(" (answers come)");
    }
    if (held) {
        // The answers are held back: only what is already queued runs.
        QCoreApplication::processEvents();
        return true;
    }
    const auto idle = [this](const QString &id) {
        return !chart(id)->awaitsBars() && !chart(id)->realtimeTimersRunning();
    };
    const bool settled = QTest::qWaitFor(
        [&] { return idle(HistroyPage::mainViewId()) && idle(HistroyPage::subViewId()); }, 10000);
    if (!settled) {
        QStringList waiting;
        for (const QString &id : {HistroyPage::mainViewId(), HistroyPage::subViewId()}) {
            if (chart(id)->awaitsBars())
                waiting << id;
        }
        return fail(QStringLiteral("I7: %1 still waits for bars").arg(waiting.join(QStringLiteral(", "))));
    }
    // What the answers set off in turn (a zero timer).
    QCoreApplication::processEvents();
    return true;
}

// A live view: the latest bars, no history at a date (panned back or not).
bool ReplaySequence::live(const ChartView *view)
{
    return !view->chartWidget()->isLimited() && view->cursorTime() == dataEndOfMarket;
}

bool ReplaySequence::checkView(const QString &id)
{
    ChartView *view = chart(id);
    const KChartWidget *c = view->chartWidget();
    const int n = c->barCount();
    const KLineList &shown = c->shownBarList();
    const KLineList cut = view->cutBars();
    // While its new bars are on their way a view still shows the ones it
    // had (of the stock or period it left), as they were.
    if (!view->awaitsBars() && (cut.size() != n || (n > 0 && cut.last().timeKey != shown.last().timeKey)))
        return fail(QStringLiteral("I1: %1 derives from %2 bars, shows %3").arg(id).arg(cut.size()).arg(n));
    for (SubChartWidget *pane : view->subChartWidgets()) {
        for (const QVector<double> &series : pane->results()) {
            if (!series.isEmpty() && series.size() != n)
                return fail(QStringLiteral("I1: a pane of %1 holds %2 values over %3 bars")
                                .arg(id)
                                .arg(series.size())
                                .arg(n));
        }
    }
    for (const OverlayLine &line : c->waveLineList()) {
        if (line.values.size() > n)
            return fail(QStringLiteral("I1: overlay %1 of %2 has %3 values over %4 bars")
                            .arg(line.name, id)
                            .arg(line.values.size())
                            .arg(n));
        for (const OverlayLeg &leg : line.legs) {
            if (leg.endIndex >= n)
                return fail(QStringLiteral("I1: overlay %1 of %2 reaches bar %3 of %4").arg(line.name, id).arg(leg.endIndex).arg(n));
        }
    }
    for (const OverlayLabel &label : c->textLabelList()) {
        if (label.barIndex >= n)
            return fail(QStringLiteral("I1: a label of %1 on bar %2 of %3").arg(id).arg(label.barIndex).arg(n));
    }
    // (A live chart's axis names the times to come.)
    for (const TimeAxisFrame::Label &label : view->timeAxisWidget()->frame().labels) {
        if (label.index >= n && !view->isShowingLatest() && !live(view))
            return fail(QStringLiteral("I1: the axis of %1 names bar %2 (%3) of %4").arg(id).arg(label.index).arg(label.text).arg(n));
    }
    // (Mid-load the chart shows bars of what the view left: they end where
    // they ended.)
    const QString end = n > 0 && !view->awaitsBars() ? dataEnd(view) : QString();
    for (const TradeMarker &marker : c->tradeMarkerList()) {
        if (marker.barIndex >= n)
            return fail(QStringLiteral("I1: a trade marker of %1 on bar %2 of %3").arg(id).arg(marker.barIndex).arg(n));
        for (const TradeMark &mark : marker.trades) {
            const QDateTime at = Clock::fromSecs(mark.time);
            const QString when = at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            if (!end.isEmpty() && key(when) > key(end))
                return fail(QStringLiteral("I1: %1 marks a trade of %2, its data ends %3").arg(id, when, end));
        }
    }
    const QJsonArray sent = view->buildChanRequestBody().value(QStringLiteral("bars")).toArray();
    if (sent.size() > n)
        return fail(QStringLiteral("I1: the Chan request of %1 sends %2 bars of %3").arg(id).arg(sent.size()).arg(n));
    if (n == 0 || room->page->realtimeMode || view->awaitsBars())
        return true;
    // I2. A live view (after 实时) hands on what it shows too.
    if (view->cursorTime() != end)
        return fail(QStringLiteral("I2: %1 hands on %2, its data ends %3").arg(id, view->cursorTime(), end));
    return true;
}

bool ReplaySequence::check(Event e)
{
    HistroyPage *page = room->page;
    ChartView *main = chart(HistroyPage::mainViewId());
    ChartView *sub = chart(HistroyPage::subViewId());
    for (const QString &id : {HistroyPage::mainViewId(), HistroyPage::subViewId()}) {
        if (!checkView(id))
            return false;
    }
    // I6, live: a view stepped back stays.
    for (auto it = steppedBack.constBegin(); it != steppedBack.constEnd(); ++it) {
        ChartView *view = chart(it.key());
        if (!view->chartWidget()->isLimited() || view->cursorTime() != it.value())
            return fail(QStringLiteral("I6: a live bar moved %1 from %2 to %3")
                            .arg(it.key(), it.value(), view->cursorTime()));
    }
    if (held && (e == Step || e == WizardStep) && !stepDriver.isEmpty() && !page->realtimeMode)
        stepWhileHeld = stepDriver;
    if (e == Realtime)
        stepWhileHeld.clear(); // the live session placed the views since
    if (held || page->realtimeMode)
        return true;
    if (!stepWhileHeld.isEmpty()) {
        // A step taken while answers were held stands where they took it.
        if (chart(stepWhileHeld)->barCount() > 0)
            roomMoment = key(dataEnd(chart(stepWhileHeld)));
        stepWhileHeld.clear();
    }
    // I6: a forward step moves while the market has a later day.
    if (e == Step || e == WizardStep) {
        // (A step past a history asks for the minutes of the day after the
        // cursor's: the market's last day has none after it.)
        if (!stepDriver.isEmpty() && stepSign > 0 && momentBefore != 0 && momentBefore / 10000 < 20240209) {
            ChartView *driver = chart(stepDriver);
            if (key(dataEnd(driver)) <= momentBefore)
                return fail(QStringLiteral("I6: %1 did not move from %2").arg(stepDriver, momentText(momentBefore)));
        }
        // The moment the user stepped to is the replay's.
        if (!stepDriver.isEmpty() && chart(stepDriver)->barCount() > 0)
            roomMoment = key(dataEnd(chart(stepDriver)));
    }
    // (A chart without a cursor aligns nothing.)
    if (e == Align && page->viewMode == 2 && !chart(focusedId())->cursorTime().isEmpty())
        roomMoment = std::min(roomMoment, key(chart(focusedId())->cursorTime()));
    // I3.
    if (main->barCount() > 0 && page->headerLabels.at(0)->text() == main->code()) {
        const QString price = QString::number(double(main->chartWidget()->shownBarList().last().close), 'f', 2);
        if (page->headerLabels.at(2)->text() != price)
            return fail(QStringLiteral("I3: the header shows %1, the cursor bar closes at %2")
                            .arg(page->headerLabels.at(2)->text(), price));
    }
    // I4.
    for (const QString &id : {HistroyPage::mainViewId(), HistroyPage::subViewId()}) {
        ChartView *view = chart(id);
        if (!linked(id) || view->barCount() == 0)
            continue;
        if (key(dataEnd(view)) > roomMoment)
            return fail(QStringLiteral("I4: %1 shows data to %2, the replay stands at %3")
                            .arg(id, dataEnd(view), momentText(roomMoment)));
    }
    // I5, in a replay the user placed (实时 turned off leaves each view as
    // the live session left it, a step back at the data's day too).
    if (roomMoment != AtLatest && page->viewMode == 1 && showSameInstrument(page->mainView(), page->subView())
        && main->barCount() > 0 && sub->barCount() > 0) {
        // A period switch of the upper chart stands it on its last bar
        // complete at the replay's moment, which may be the day before (a
        // five-minute chart sent to 09:31); the lower chart keeps the
        // replay's moment then.
        const qint64 at = key(main->cursorTime());
        const KLineList &loaded = sub->barsForAdjustType();
        int last = -1;
        int lastOfReplay = -1;
        for (int i = 0; i < loaded.size(); ++i) {
            const qint64 end = key(ReplayMarket::dataEnd(loaded.at(i), sub->periodId()));
            if (end <= at)
                last = i;
            if (end <= roomMoment)
                lastOfReplay = i;
        }
        if (last >= 0 && last != sub->barCount() - 1 && lastOfReplay != sub->barCount() - 1)
            return fail(QStringLiteral("I5: the lower chart stands at %1, its last bar of the upper chart's %2 is %3")
                            .arg(dataEnd(sub), main->cursorTime(),
                                 ReplayMarket::dataEnd(loaded.at(last), sub->periodId())));
    }
    return true;
}

bool ReplaySequence::run(QString *failure)
{
    const bool ok = [this] {
        if (!start())
            return false;
        for (int i = 0; i < length; ++i) {
            const Event e = pick();
            if (!perform(e) || !settle() || !check(e))
                return false;
            for (const ScriptedPrompts::Call &call : prompts->calls()) {
                if (!call.text.contains(QStringLiteral("比对模式")))
                    return fail(QStringLiteral("a box: %1").arg(call.text));
            }
        }
        return true;
    }();
    room.reset();
    prompts.reset();
    MarketDataCenter::resetInstance();
    server.reset();
    Clock::pin(QDateTime());
    currentDataDate.clear();
    if (!ok)
        *failure = failureText;
    return ok;
}

class ReplaySequenceTest : public QObject
{
    Q_OBJECT

    static constexpr int length = 60;

private slots:
    void initTestCase() { QVERIFY(!StockDbFixture::create(TestSupport::programDir(), false).isEmpty()); }

    // The suite's seeds (KELVANE_REPLAY_SEEDS=n runs seeds 1..n instead);
    // 107 (a step past the history on a day held in part) and 133 (实时 off
    // while a view waited on the live mode) found faults of their own.
    void randomSequences()
    {
        QList<quint32> seeds = {1, 2, 3, 107, 133};
        if (qEnvironmentVariableIsSet("KELVANE_REPLAY_SEEDS")) {
            seeds.clear();
            for (int s = 1; s <= qEnvironmentVariableIntValue("KELVANE_REPLAY_SEEDS"); ++s)
                seeds << quint32(s);
        }
        std::array<int, EventCount> met{};
        QElapsedTimer took;
        took.start();
        for (const quint32 seed : qAsConst(seeds)) {
            ReplaySequence sequence(seed, length);
            QString failure;
            const bool ok = sequence.run(&failure);
            if (!ok)
                qWarning().noquote() << failure;
            QVERIFY2(ok, qPrintable(failure));
            for (Event e : qAsConst(sequence.events))
                ++met[e];
        }
        QStringList counts;
        for (int e = 0; e < EventCount; ++e)
            counts << QStringLiteral("%1 %2").arg(QString::fromUtf8(eventNames[e])).arg(met[e]);
        qInfo().noquote() << seeds.size() << "sequences in" << took.elapsed() << "ms:" << counts.join(QStringLiteral(", "));
    }

    // Replays one seed: KELVANE_REPLAY_SEED=<seed>.
    void oneSeed()
    {
        if (!qEnvironmentVariableIsSet("KELVANE_REPLAY_SEED"))
            QSKIP("KELVANE_REPLAY_SEED names the seed to replay");
        ReplaySequence sequence(quint32(qEnvironmentVariableIntValue("KELVANE_REPLAY_SEED")), length);
        QString failure;
        const bool ok = sequence.run(&failure);
        if (!ok)
            qWarning().noquote() << failure;
        QVERIFY2(ok, qPrintable(failure));
    }
};

KELVANE_TEST(ReplaySequenceTest)
#include "tst_replaysequences.moc"

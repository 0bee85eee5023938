// How a stock and a date get into the chart pair, and every replay step.

#include "histroypage.h"

#include "chartservice.h"
#include "clock.h"
#include "coloredtableview.h"
#include "followroles.h"
#include "globals.h"
#include "historydates.h"
#include "limituprow.h"
#include "pairview.h"
#include "periodkeys.h"
#include "stockcode.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDate>
#include <QStackedWidget>
#include <QTreeWidgetItem>

namespace {

// A follower holding fewer bars than this is sent through jumpToDate even when it could scroll to
// the date: with 79 bars it jumps, with 80 a successful scroll is enough.
constexpr int followMinimumBars = 80;

const QString showHistory = QStringLiteral("SHOW_HISTORY");

} // namespace

// Blanks around the code are ignored for this test only, so a caller that goes on to use the code
// has to trim it as well. Besides six-digit codes, whatever indexAlias can resolve is accepted.
bool HistroyPage::isAcceptedCode(const QString &code)
{
    const QString c = code.trimmed();
    return StockCode::isSixDigits(c) || !StoneRoom::indexAlias(c, false).isEmpty();
}

// In multi-period mode the answer is the main view whatever has the focus, because the second view
// takes its stock from it. In the other modes the focused view is meant. The result can be null,
// and is null without a chart service, so callers test it.
PairView *HistroyPage::targetView() const
{
    if (!chartService)
        return nullptr;
    if (viewMode == 1) {
        if (PairView *main = mainView())
            return main;
    }
    return focusedPairView();
}

// Call this after the view has moved, as it reads where the view stands now. A forward move that
// reaches the latest bars drops the anchor, which marks the view as unlimited again. After a
// backward move the anchor is kept even there. An empty cursor time leaves the old anchor in
// place.
void HistroyPage::applyAnchorRule(PairView *view, bool backward)
{
    if (!view)
        return;
    if (!backward && view->isShowingLatest()) {
        anchorDates.remove(view->viewId());
        return;
    }
    // The cursor's moment: a minute replay comes back to its minute, not to
    // the close of its day.
    const QString date = view->cursorTime();
    if (!date.isEmpty())
        anchorDates.insert(view->viewId(), date);
}

// The scroll comes first in the condition, so it is tried on each call and the follower may
// already have moved when the result is true. A true result asks the caller to write the anchor
// and jump.
bool HistroyPage::followNeedsJump(PairView *follower, const QString &date)
{
    return !follower->scrollToDate(date) || follower->barCount() < followMinimumBars;
}

// Tells whether a view shows, or would load, bars later than the date. Both anchor and cursor are
// tested, since either one alone can lie past the limit. With a limit of 10:30 and an anchor of
// 10:30, a cursor at 11:00 still counts as after. A view without a stock, or an empty date, gives
// false.
bool HistroyPage::standsAfter(const PairView *view, const QString &date) const
{
    if (!view || view->code().isEmpty() || date.isEmpty())
        return false;
    const qint64 limit = replayMomentKey(date);
    const QString anchor = anchorDates.value(view->viewId());
    // Without an anchor a view shows, or loads, the latest bars. Moments
    // compare to the minute: the same day later in it is after.
    return anchor.isEmpty() || replayMomentKey(anchor) > limit || replayMomentKey(view->cursorTime()) > limit;
}

void HistroyPage::bringBackTo(PairView *view, const QString &date)
{
    // A replay never shows the user what came after its date, in either view.
    if (realtimeMode || !standsAfter(view, date))
        return;
    // The anchor is set ahead of the jump, so during the jump the view already counts as bound to
    // the replay date.
    anchorDates.insert(view->viewId(), date);
    view->jumpToDate(date);
    loadedViews.insert(view->viewId());
}

// --- Showing a stock at a date -----------------------------------------------------

void HistroyPage::showStockAtDate(const QString &code, const QString &name, const QString &date)
{
    // The null pointer becomes an empty std::function, which the placing step tests before it
    // calls it.
    showStockAtDateWith(code, name, date, nullptr);
}

void HistroyPage::showStockAtDateWith(const QString &code, const QString &name, const QString &date,
                                      const std::function<void(PairView *)> &afterSymbol)
{
    // The target is placed first and the second view is derived from the result. In multi-period
    // mode the second view copies the main view's new stock, so the opposite order would give it
    // the old one. The callback runs for each view placed here, between the symbol and the jump,
    // but not for a view that is merely brought back to the date.
    PairView *target = targetView();
    if (!target)
        return;
    const auto place = [this, &date, &afterSymbol](PairView *view, const QString &c, const QString &n) {
        view->setSymbol(c, n);
        if (afterSymbol)
            afterSymbol(view);
        view->jumpToDate(date);
        anchorDates.insert(view->viewId(), date);
        loadedViews.insert(view->viewId());
    };
    // The header belongs to the main view, so a stock shown in the second view leaves it alone.
    if (target->viewId() == mainViewId())
        rememberHeaderCode(code, name);
    place(target, code, name);
    PairView *main = mainView();
    PairView *sub = subView();
    if (main && sub) {
        if (viewMode == 1)
            place(sub, main->code(), main->name());
        else if (viewMode == 2 && sub->code().isEmpty())
            place(sub, main->code(), main->name());
        else if (viewMode == 2) // the other stock stays, at no later date
            bringBackTo(target == main ? sub : main, date);
    }
    // Done last, when both views already carry their final stocks.
    if (realtimeMode)
        switchRealtimeSource();
}

// --- Chart commands ------------------------------------------------------------------

void HistroyPage::handleChartCommand(const QString &windowId, const ChartCmd &cmd)
{
    // A command names its window, and an unknown name falls back to the focused view. In
    // multi-period mode a show command goes to the main view whichever window it named, and the
    // second view is given the same stock and date.
    if (!chartService)
        return;
    const bool isShow = cmd.command == showHistory;
    const bool multi = viewMode == 1;
    PairView *target = pairView(windowId);
    if (!target)
        target = focusedPairView();
    PairView *main = mainView();
    PairView *sub = subView();
    if (multi && isShow && main)
        target = main;
    if (!target)
        return;

    // Handled before the code is checked, so a refresh works with an empty code. It changes
    // neither stock, period nor position.
    if (cmd.command == QLatin1String("REFRESH_TRADES")) {
        // An edited row may be on either view (the pair compares two
        // stocks), or have left the one that showed it.
        for (PairView *view : {main, sub}) {
            if (view)
                refreshTradeMarkers(view);
        }
        if (target != main && target != sub)
            refreshTradeMarkers(target);
        return;
    }
    if (!isAcceptedCode(cmd.code))
        return;
    const QString code = cmd.code.trimmed();
    if (target->viewId() == mainViewId())
        rememberHeaderCode(code, cmd.name);
    target->setSymbol(code, cmd.name);
    // Null when the target is the second view itself, so the same view is not set twice below.
    PairView *otherSub = sub && sub != target ? sub : nullptr;
    if (multi && isShow && otherSub)
        otherSub->setSymbol(code, cmd.name);
    refreshTradeMarks(target, multi && isShow);
    const int period = StoneRoom::periodIdFromName(cmd.period);
    // A negative id means the period name was not recognised, and the chart then keeps its period.
    // The switch comes before the date and the steps, so both apply to bars of the new period.
    if (period >= 0)
        target->switchPeriod(period);

    // Zero and negative counts become one step, so the direction comes from the command alone: 0
    // gives 1, -3 gives 1, 5 stays 5.
    const int steps = std::max(1, cmd.stepCount);
    // Read after the period switch above, so a command that puts the main view on daily bars
    // already steps the pair as one.
    const bool mainOnDay = multi && main && main->periodId() == PeriodDay;
    if (isShow) {
        for (PairView *view : {target, multi ? otherSub : nullptr}) {
            if (!view)
                continue;
            view->jumpToDate(cmd.date);
            anchorDates.insert(view->viewId(), cmd.date);
            loadedViews.insert(view->viewId());
        }
        if (viewMode == 2 && main && sub)
            bringBackTo(target == main ? sub : main, cmd.date);
    } else if (cmd.command == QLatin1String("STEP_NEXT")) {
        if (mainOnDay) {
            // Asked before the step, since the step changes the position the question is about. If
            // bars have to be fetched first, the second view stays where it is instead of
            // following a position that is not final.
            const bool needMore = !realtimeMode && main->needsFutureBars(steps);
            main->stepBars(steps);
            if (sub && !needMore)
                subFollowsMain(true);
        } else {
            target->stepBars(steps);
        }
    } else if (cmd.command == QLatin1String("STEP_PREV")) {
        if (mainOnDay) {
            main->stepBars(-steps);
            if (sub)
                subFollowsMain(true);
        } else {
            target->stepBars(-steps);
        }
    }
    if (realtimeMode && isShow)
        switchRealtimeSource();
}

// Fills an empty second view and leaves one that has a stock untouched. It sets only the symbol,
// and the trade marks if asked. Loading and moving to a date are left to the caller.
void HistroyPage::giveSubTheMainStock(bool marks)
{
    PairView *main = mainView();
    PairView *sub = subView();
    if (!main || !sub || !sub->code().isEmpty() || main->code().isEmpty())
        return;
    sub->setSymbol(main->code(), main->name());
    if (marks)
        refreshTradeMarkers(sub);
}

// Moves the second view to the main view's moment, provided both show the same instrument. The
// cursor time is preferred and the main view's anchor is the fallback. A second view that can
// scroll there within enough loaded bars is not loaded again, which keeps repeated steps light.
void HistroyPage::subFollowsMain(bool refreshMarks)
{
    PairView *main = mainView();
    PairView *sub = subView();
    if (!main || !sub)
        return;
    giveSubTheMainStock(refreshMarks);
    if (main->code().isEmpty() || !showSameInstrument(main, sub))
        return;
    QString date = main->cursorTime();
    if (date.isEmpty())
        date = anchorDates.value(mainViewId());
    if (date.isEmpty())
        return;
    if (followNeedsJump(sub, date)) {
        anchorDates.insert(subViewId(), date);
        sub->jumpToDate(date);
        loadedViews.insert(subViewId());
    }
}

// --- Replay steps ----------------------------------------------------------------------

void HistroyPage::stepReplay(int n)
{
    // The sign of n is the direction. In compare mode the empty id lets the focused chart lead.
    if (viewMode == 2) {
        compareStep(n, QString());
        return;
    }
    if (viewMode == 1) {
        PairView *main = mainView();
        // The pair steps by trading day in multi-period mode, so on another main period the step
        // is ignored.
        if (!main || main->periodId() != PeriodDay)
            return;
        stepMainWithSub(n);
        return;
    }
    PairView *target = targetView();
    if (!target)
        return;
    target->stepBars(n);
    applyAnchorRule(target, n < 0);
}

// Steps the main view and lets the second one follow. Going forward, the second view waits if the
// main view still needs future bars. Going back needs none, so it follows at once. The main view's
// anchor is updated before the follow, because subFollowsMain falls back on it when the cursor has
// no time. An n of 0 takes the backward branch.
void HistroyPage::stepMainWithSub(int n)
{
    PairView *main = mainView();
    if (!main)
        return;
    PairView *sub = subView();
    if (n > 0) {
        const bool needMore = !realtimeMode && main->needsFutureBars(n);
        main->stepBars(n);
        applyAnchorRule(main, false);
        if (!sub || needMore)
            return;
        subFollowsMain(false);
        applyAnchorRule(sub, false);
    } else {
        main->stepBars(n);
        applyAnchorRule(main, true);
        if (sub)
            subFollowsMain(false);
    }
}

// One view leads by n bars and the other is lined up by time, not by the same number of bars,
// because two stocks can have different trading days. An unknown preferred id falls back to the
// focused view.
void HistroyPage::compareStep(int n, const QString &preferredViewId)
{
    PairView *driver = preferredViewId.isEmpty() ? nullptr : pairView(preferredViewId);
    if (!driver)
        driver = focusedPairView();
    if (!driver)
        return;
    PairView *follower = pairView(driver->viewId() == mainViewId() ? subViewId() : mainViewId());
    // A chart without a stock has nothing to follow with (sent to a date it
    // would only say it has no stock).
    if (follower && follower->code().isEmpty())
        follower = nullptr;
    // The leader moves first: compareFollow reads its new cursor time as the moment to meet.
    driver->stepBars(n);
    if (!follower) {
        applyAnchorRule(driver, false);
        loadedViews.insert(driver->viewId());
        return;
    }
    compareFollow(driver, follower);
}

// Copies the leader's period and moment to the follower. Neither argument may be null. If the
// leader has neither a cursor time nor an anchor, there is no moment to meet and nothing changes.
void HistroyPage::compareFollow(PairView *driver, PairView *follower)
{
    // The driver's moment: on minute bars the other stock stops at the same
    // minute, not at the close of the day.
    QString date = driver->cursorTime();
    if (date.isEmpty())
        date = anchorDates.value(driver->viewId());
    if (date.isEmpty())
        return;
    if (driver->isShowingLatest())
        anchorDates.remove(driver->viewId());
    else
        anchorDates.insert(driver->viewId(), date);
    loadedViews.insert(driver->viewId());
    // The period is matched before the scroll, as the loaded bars and their count depend on it.
    // The guard stays up during setPeriod, so code that tests it does not start a second
    // synchronisation from this change.
    if (follower->periodId() != driver->periodId() && !periodSyncGuard) {
        periodSyncGuard = true;
        follower->setPeriod(driver->periodId());
        periodSyncGuard = false;
    }
    // Aligned by calendar date, so stocks with different trading days meet.
    if (follower->isShowingLatest())
        anchorDates.remove(follower->viewId());
    else
        anchorDates.insert(follower->viewId(), date);
    if (followNeedsJump(follower, date))
        follower->jumpToDate(date);
    // Settles the anchor once more after the move. The date asked for is replaced by the moment
    // the follower really stopped at, or removed if it ended on the latest bars.
    applyAnchorRule(follower, false);
    loadedViews.insert(follower->viewId());
}

// The realtime flag is set before backToLatest, so it is in force when the view goes to the latest
// bars. Without an anchor, standsAfter treats the view as later than a given date, and a later
// replay pick in compare mode pulls it back. The view must not be null.
void HistroyPage::backToLatestUnanchored(PairView *view)
{
    view->setUseWjfRealtime(realtimeMode && wjfRealtimeEnabled);
    view->backToLatest();
    anchorDates.remove(view->viewId());
}

void HistroyPage::compareJumpToLatest()
{
    PairView *main = mainView();
    PairView *sub = subView();
    // With one view missing, the list holds the target view alone. That may be null, hence the
    // test in the loop.
    const QList<PairView *> views = main && sub ? QList<PairView *>{main, sub} : QList<PairView *>{targetView()};
    for (PairView *view : views) {
        if (!view)
            continue;
        backToLatestUnanchored(view);
        loadedViews.insert(view->viewId());
    }
}

void HistroyPage::jumpToLatest()
{
    if (viewMode == 2) {
        compareJumpToLatest();
        return;
    }
    if (viewMode == 1) {
        PairView *main = mainView();
        // The same condition as in stepReplay: in multi-period mode the pair moves together only
        // while the main view is on daily bars.
        if (!main || main->periodId() != PeriodDay)
            return;
        backToLatestUnanchored(main);
        if (PairView *sub = subView())
            backToLatestUnanchored(sub);
        return;
    }
    if (PairView *target = targetView())
        backToLatestUnanchored(target);
}

// --- Key wizard and the main window's entries ----------------------------------------

QString HistroyPage::individualStockDate(PairView *target) const
{
    // The replay's moment: a stock opened from a minute replay stops at its
    // minute too.
    QString date = target->cursorTime();
    // The most exact source wins: cursor, then anchor, then the page's data date, then today. If
    // the cursor is empty and the anchor says 10:30, the new stock opens at 10:30 and the page's
    // date is not read. Because of the last fallback the result is not empty.
    if (date.isEmpty())
        date = anchorDates.value(target->viewId());
    if (date.isEmpty())
        date = currentDataDate.value().trimmed();
    if (date.isEmpty())
        date = Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    return date;
}

// One entry for several wizard words, tested in order: latest, one day back or forward, intraday
// update, a period, then a single stock. A word that matches none of them does nothing.
void HistroyPage::onKeyWizardSearch(const QString &type, const QString &code, const QString &name,
                                    const QString &market)
{
    Q_UNUSED(market)
    PairView *target = targetView();
    if (!target)
        target = mainView();
    if (!target)
        return;
    const int period = StoneRoom::periodIdFromWizardWord(type);
    if (type == QStringLiteral("最新")) {
        jumpToLatest();
    } else if (type == QStringLiteral("前一日") || type == QStringLiteral("后一日")) {
        // A step of the pair as the tool bar's, so the second view never
        // stays on a later day than the one stepped.
        const int n = type == QStringLiteral("前一日") ? -1 : 1;
        if (viewMode == 2) {
            // The target's id is passed on so that the view chosen here also leads, without
            // looking up the focus again.
            compareStep(n, target->viewId());
        } else if (viewMode == 1 && target == mainView()) {
            stepMainWithSub(n);
        } else {
            target->stepBars(n);
            applyAnchorRule(target, false);
        }
    } else if (type == QStringLiteral("盘中更新")) {
        requestIntradayUpdate();
    } else if (period >= 0) {
        // Triggering the action, rather than setting the period on the view, gives the word the
        // same effect as choosing that action. Period ids serve as indexes into the list, and an
        // id past its end is ignored.
        if (period < periodActions.size())
            periodActions.at(period)->trigger();
    } else if (type == QStringLiteral("个股")) {
        if (!realtimeMode) {
            // Taken before the stock is replaced, while the cursor still tells the moment of the
            // replay.
            const QString date = individualStockDate(target);
            if (target->viewId() == mainViewId())
                updateStockHeader(code, name, 0, 0, 0);
            showStockAtDate(code, name, date);
            return;
        }
        // The realtime counterpart of the placing step in showStockAtDateWith: it goes to the
        // latest bars instead of a date and writes no anchor.
        const auto showLatest = [](PairView *view, const QString &c, const QString &n) {
            view->setSymbol(c, n);
            view->setUseWjfRealtime(wjfRealtimeEnabled);
            view->backToLatest();
        };
        if (target->viewId() == mainViewId())
            rememberHeaderCode(code, name);
        showLatest(target, code, name);
        PairView *main = mainView();
        PairView *sub = subView();
        if (main && sub) {
            // In multi-period mode the second view gets the same stock. In compare mode it is
            // filled only when empty, so a stock chosen for comparison survives a new pick in the
            // main view.
            if (viewMode == 1 && target != sub)
                showLatest(sub, code, name);
            else if (viewMode == 2 && target == main && sub->code().isEmpty())
                showLatest(sub, main->code(), main->name());
        }
        switchRealtimeSource();
    }
}

// Goes through the wizard's single-stock word, so the replay and realtime rules there hold for
// this entry too.
void HistroyPage::openStock(const QString &code, const QString &name, const QString &market)
{
    onKeyWizardSearch(QStringLiteral("个股"), code, name, market);
}

// Unlike the wizard's single-stock word, this goes to a date in realtime mode as well. The date is
// read before the stock changes, for the same reason as there.
void HistroyPage::requestIndexTest(const QString &code, const QString &name)
{
    PairView *target = targetView();
    if (!target)
        target = mainView();
    if (!target)
        return;
    const QString date = individualStockDate(target);
    if (!realtimeMode && target->viewId() == mainViewId())
        updateStockHeader(code, name, 0, 0, 0);
    showStockAtDate(code, name, date);
}

// --- Limit-up rows and followed pools --------------------------------------------------

void HistroyPage::showHisLimitupRow(const QModelIndex &index, bool picked)
{
    // While the table is loading no row is taken, so a click on rows about to be replaced has no
    // effect.
    const LimitupRow *row = limitupTableLoading ? nullptr : shownLimitupRow(index);
    if (!row)
        return;
    // The fields are copied first, so the calls below do not depend on the row pointer staying
    // valid.
    const QString code = row->code;
    const QString name = row->name;
    const QString date = row->limitupdate;
    const QAbstractButton *trace = leftTabGroup ? leftTabGroup->button(1) : nullptr;
    if (isVisible() && trace && trace->isChecked() && leftTabStack && leftTabStack->currentIndex() == 1)
        syncReplayResultsFromExternal(code, name);
    if (!tacticCode.isEmpty() && tacticCode != code) {
        // The pending stock goes as a whole: a name left alone would be
        // added under a code typed later.
        tacticCode.clear();
        tacticName.clear();
        if (hisLimitupTable)
            hisLimitupTable->viewport()->update();
    }
    // The pick is also kept as a show command. The charts do not wait for it, as they are set
    // directly below.
    pendingChartCmd.command = showHistory;
    pendingChartCmd.code = code;
    pendingChartCmd.name = name;
    pendingChartCmd.date = date;
    showStockAtDate(code, name, date);
    if (picked)
        emit telltdx(code);
    emit showhistryfeature(date);
}

bool HistroyPage::showFollowedNote(const QString &note)
{
    // Someone else's note: shown, never saved over a local one.
    return loadNote(note, NoteSource::Followed);
}

void HistroyPage::onFollowTreeItemClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // All of the press is read now: keeping the note shown before may open
    // a message box, and a reply handled in its loop can delete the item.
    QString note = item->data(0, FollowRole::Note).toString();
    // The note falls back from the stored data to the tool tip and then to the visible text.
    if (note.isEmpty())
        note = item->toolTip(0);
    if (note.isEmpty())
        note = item->text(0);
    const bool isStock = item->data(0, FollowRole::IsStock).toBool();
    const QString code = item->data(0, FollowRole::Code).toString().trimmed();
    const QString date = item->data(0, FollowRole::Date).toString().trimmed();
    QString name = item->data(0, FollowRole::Name).toString().trimmed();
    const QString trades = item->data(0, FollowRole::Trades).toString();
    tacticIsStock = note.contains(QLatin1Char('<'));
    // A note shown meanwhile came from a later pick: that one stands.
    if (!showFollowedNote(note) || !isStock)
        return;
    if (name.isEmpty())
        name = code;
    if (code.isEmpty() || date.isEmpty() || !isAcceptedCode(code))
        return;
    tacticCode = code;
    tacticName = name;
    // Not a row of the user's pools: the pool row picked before keeps its
    // trades to itself (a later refresh would draw them on this stock).
    chartCmdFromPool = 0;
    showlimitup(date);
    showenergy(date);
    // Blank trades give an empty list, and the callback then clears the records, so marks of the
    // stock shown before do not stay on the new one.
    const QVector<TradeMark> marks = trades.trimmed().isEmpty() ? QVector<TradeMark>() : readFollowTradeMarks(trades);
    // Passed as a callback because the records must go in after the symbol is set and before the
    // jump. The list is captured by reference, which holds because the callback is used only
    // during this call.
    showStockAtDateWith(code, name, date, [&marks](PairView *view) {
        if (marks.isEmpty())
            view->clearTradeRecords();
        else
            view->setTradeRecords(marks);
    });
    emit telltdx(code);
    emit showhistryfeature(date);
}

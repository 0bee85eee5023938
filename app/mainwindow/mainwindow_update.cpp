// The data-update workflows: the start-up update before login with its
// skip, the day-by-day refill of missing limit-up days, the model update,
// the reload after login, and the progress window they all share.
//
// Everything runs on the GUI thread and calls the web-API client and the
// database worker directly: each web request waits in a local event loop
// (the client's request lock keeps it from overlapping a queued one), and
// the database worker works on the GUI thread's own connection.

#include "mainwindow.h"

#include "clock.h"
#include "configpage.h"
#include "datafile.h"
#include "energystore.h"
#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "globalfavoritepanel.h"
#include "globals.h"
#include "histroypage.h"
#include "limituprow.h"
#include "markdatmanager.h"
#include "marketclock.h"
#include "marketday.h"
#include "marketpage.h"
#include "monitor.h"
#include "orderbook.h"
#include "positionlist.h"
#include "positionrecord.h"
#include "progresswindow.h"
#include "prompts.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "tdxsignals.h"
#include "threadread.h"
#include "toplist.h"
#include "tradepage.h"
#include "webapifiles.h"
#include "webapistate.h"

#include <QAbstractItemView>
#include <QTableView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QReadLocker>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

namespace {

const int refillTickMs = 200;

QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// ---------------------------------------------------------------------------
// Set-up

void MainWindow::setupDataUpdates()
{
    progressWindow = ProgressWindow::createOwnedBy(this);
    progressLabel = progressWindow->label();
    progressBar = progressWindow->bar();
    connect(progressWindow, &ProgressWindow::closeClicked, this, [] { progressClosedByUser = true; });

    dayRefillTimer->setInterval(refillTickMs);
    // The rows to the workflows are made with the window's wiring.
}

// ---------------------------------------------------------------------------
// Small helpers

QDate MainWindow::parseDayDate(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    if (t.size() == 8 && !t.contains(QLatin1Char('-')))
        t = t.left(4) + QLatin1Char('-') + t.mid(4, 2) + QLatin1Char('-') + t.mid(6, 2);
    return QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
}

QString MainWindow::popularityText(const std::vector<LimitupRow> &rows)
{
    QStringList entries;
    entries.reserve(int(rows.size()));
    for (const LimitupRow &r : rows)
        entries << r.code + QLatin1Char(',') + QString::number(r.boardCount) + QLatin1Char(',') + QString::number(r.id);
    return entries.join(QLatin1Char('|'));
}

bool MainWindow::tdxWriteBackEnabled()
{
    return !tdxDirPath.value().trimmed().isEmpty() && QFileInfo(tdxDirPath.value()).isDir();
}

QString MainWindow::runningDataUpdate() const
{
    if (startupUpdateActive)
        return QStringLiteral("自动更新");
    if (limitupRefillRunning)
        return QStringLiteral("更新数据");
    if (modelUpdateRunning)
        return QStringLiteral("更新模型");
    if (breadthUpdateRunning)
        return QStringLiteral("更新涨跌家数");
    if (energyThread)
        return QStringLiteral("更新能量流转");
    if (cleanUpRunning)
        return QStringLiteral("清理ST/退市");
    if (stockInfoRunning)
        return QStringLiteral("更新股票基础信息");
    if (quotesUpdateRunning)
        return QStringLiteral("更新行情");
    return QString();
}

bool MainWindow::refuseWhileUpdating()
{
    const QString running = runningDataUpdate();
    if (running.isEmpty())
        return false;
    Prompts::instance().information(this, QStringLiteral("提示"), QStringLiteral("%1正在执行中，请稍候。").arg(running));
    return true;
}

void MainWindow::showAutoUpdateStep(const QString &text)
{
    emit loginmsg(text, 0);
    QCoreApplication::processEvents();
}

bool MainWindow::storeLimitupDay(const QString &date)
{
    // An empty list (a holiday) stores nothing, and that is no failure.
    if (!apiLimitupRows.empty() && !stockSqlMng->insertLimitups())
        return false;
    stockSqlMng->loadLimitupGroups(date, hisLimitupRows);
    // A day without limit-ups (a holiday) has no summary to store. A day
    // with them whose row failed stays stored (the refill goes on past it):
    // the run ends by naming it.
    if (!hisLimitupRows.empty() && !stockSqlMng->insertEnergyDay(date)) {
        qDebug() << "No energy row stored for" << date;
        energyDaysMissing << date;
    }
    return true;
}

QString MainWindow::energyDaysMissingText() const
{
    return QStringLiteral("能量流转未写入：%1，可在设置中点【更新能量流转】重建。")
        .arg(energyDaysMissing.join(QStringLiteral("、")));
}

bool MainWindow::addNewStocks(QString *failure)
{
    std::vector<Stock> stocks;
    const int oldMax = stockSqlMng->maxStockId();
    // Without the stored largest id every stock would count as new.
    if (oldMax < 0) {
        *failure = QStringLiteral("股票数据库读取失败，请稍后重试！");
        return false;
    }
    if (!monitor->fetchNewStocks(stocks)) {
        *failure = QStringLiteral("新增股票代码获取失败，请稍后重试！");
        return false;
    }
    // Closed while the codes came: nothing is written after the close.
    if (shutDown)
        return false;
    if (!stockSqlMng->insertStocks(stocks, oldMax)) {
        *failure = QStringLiteral("新增股票代码写入失败，请稍后重试！");
        return false;
    }
    return true;
}

QString MainWindow::missingStocksText(const QStringList &codes)
{
    // A few codes say which; the count says how many.
    const int shown = 10;
    QString named = codes.mid(0, shown).join(QStringLiteral("、"));
    if (codes.size() > shown)
        named += QStringLiteral(" 等 %1 只").arg(codes.size());
    return QStringLiteral("股票数据库缺少当日数据中的股票：%1，请稍后重试！").arg(named);
}

QString MainWindow::reloadFailedText()
{
    return QStringLiteral("数据已写入，但股票表未能重新读出（数据库被占用或无法读取），行情不会写回数据库，请重启软件！");
}

void MainWindow::showUpdatedDataDate(const QString &date)
{
    dataDateLabel->setText(QStringLiteral(" 当前数据：") + date + QStringLiteral(" 最新数据：") + date);
}

QString MainWindow::exportsNotWrittenText(const QStringList &files)
{
    return QStringLiteral("模型列表未能全部写入：%1，这些文件保留原样。").arg(files.join(QStringLiteral("、")));
}

QString MainWindow::listsNotWrittenText()
{
    return QStringLiteral("买点监控列表未能写入 tactics.txt，自上次保存后的改动未保存。");
}

bool MainWindow::reloadStockTable(bool *listsWritten)
{
    const bool written = DataFile::writeTactics();
    if (!written)
        qWarning().noquote() << "The buy-point lists could not be written to"
                             << dataFilePath(QStringLiteral("tactics.txt")) << "before the reload";
    if (listsWritten)
        *listsWritten = written;
    marketPage->clearMarketLists();
    // The day goes on through the reload: its working state always, its
    // quote once the session has begun (the stored row is the day before's
    // then). The start-up update before login takes the stored day.
    const DayCarry carry = startupUpdateActive ? DayCarry::WorkingState : reloadCarryNow();
    // A failed load keeps the table it had; the lists are refilled from it.
    const bool loaded = stockSqlMng->loadStocks(carry);
    // Before a day's opening what is stored is the day before's: the day
    // starts from it again.
    if (loaded && carry != DayCarry::WorkingStateAndQuote && beforeMarketOpening(Clock::now()))
        startQuoteDays(marketDayStartOf(Clock::now()));
    marketPage->fightPage->refreshModelTables();
    DataFile::readTactics();
    marketPage->fightPage->refreshTables();
    rebuildStrengthList();
    return loaded;
}

// ---------------------------------------------------------------------------
// The start-up update

bool MainWindow::autoUpdateOnStartup()
{
    const QString date = modelDate.trimmed();
    if (date.isEmpty() || date == currentDataDate.value())
        return false;
    if (autoUpdateRunning)
        return true;
    // Without the stock database there is nothing to bring up to date; the
    // caller names the missing file.
    if (!stockDbAvailable)
        return false;

    newestDataDate = date;
    autoUpdateRunning = true;
    autoUpdateCancel = false;
    autoUpdateSkipped = false;
    // A close meanwhile waits for the run (as for the start-up requests)
    // and stops it at its next check; the threads are stopped after it.
    startupRunning = true;
    startupUpdateActive = true;
    energyDaysMissing.clear();
    loginWindow.setSkipUpdateVisible(true);
    showAutoUpdateStep(QStringLiteral("检测到新数据，正在自动更新..."));

    // The steps; false ends the run as failed. A cancel returns at once:
    // the skip has already put the login window back.
    bool cancelled = false;
    bool listsWritten = true;
    const auto run = [&]() -> bool {
        if (autoUpdateCancelled()) {
            cancelled = true;
            return false;
        }
        // A newest day that cannot be read is no "nothing to refill".
        bool latestRead = false;
        const QString latest = stockSqlMng->latestDate(0, &latestRead);
        if (!latestRead) {
            showAutoUpdateStep(QStringLiteral("股票数据库读取失败，请稍后重试！"));
            return false;
        }
        latestLimitupDate = latest;
        bool pending = false;
        {
            // The refill timer is not for this run: the days are fetched here.
            const QSignalBlocker quiet(monitor);
            pending = monitor->collectPendingDates(latestLimitupDate);
        }
        if (pending) {
            const int total = std::max(1, int(monitor->pendingDates.size()));
            int n = 0;
            while (!monitor->pendingDates.isEmpty()) {
                if (autoUpdateCancelled()) {
                    cancelled = true;
                    return false;
                }
                const QString day = monitor->pendingDates.takeFirst();
                ++n;
                showAutoUpdateStep(QStringLiteral("正在补充涨历史数据：%1（%2/%3）").arg(day).arg(n).arg(total));
                const bool fetched = monitor->fetchLimitupList(day);
                if (autoUpdateCancelled()) {
                    cancelled = true;
                    return false;
                }
                // A day that is not stored stops the run: the days after it
                // would move the newest stored day past it for good.
                if (!fetched || !storeLimitupDay(day)) {
                    monitor->pendingDates.clear();
                    qDebug().noquote() << "Limit-up list not stored for" << day;
                    showAutoUpdateStep(QStringLiteral("涨停数据补充失败：%1").arg(day));
                    return false;
                }
            }
            latestLimitupDate = stockSqlMng->latestDate(0);
        }

        showAutoUpdateStep(QStringLiteral("正在下载模型数据..."));
        if (autoUpdateCancelled()) {
            cancelled = true;
            return false;
        }
        if (!monitor->downloadDaySnapshot())
            return false;
        if (autoUpdateCancelled()) {
            cancelled = true;
            return false;
        }
        const int storedMax = stockSqlMng->maxStockId();
        if (storedMax < 0) {
            showAutoUpdateStep(QStringLiteral("股票数据库读取失败，请稍后重试！"));
            return false;
        }
        if (daySnapshotHeader > storedMax) {
            showAutoUpdateStep(QStringLiteral("正在补充新增股票代码..."));
            if (autoUpdateCancelled()) {
                cancelled = true;
                return false;
            }
            QString failure;
            if (!addNewStocks(&failure)) {
                showAutoUpdateStep(failure);
                return false;
            }
        }
        showAutoUpdateStep(QStringLiteral("正在更新数据..."));
        if (autoUpdateCancelled()) {
            cancelled = true;
            return false;
        }
        QStringList missing;
        const bool saved = stockSqlMng->saveRealtime(&missing);
        if (autoUpdateCancelled()) {
            cancelled = true;
            return false;
        }
        if (!saved) {
            if (!missing.isEmpty())
                showAutoUpdateStep(missingStocksText(missing));
            return false;
        }
        // The day's trading runs on the new snapshot (prices, limits, new codes).
        if (!reloadStockTable(&listsWritten)) {
            showAutoUpdateStep(reloadFailedText());
            return false;
        }

        currentDataDate = date;
        if (ModelViewModel *ladder = marketPage->modelTab) {
            ladder->shownDate = date;
            if (ladder->ladderDateEdit)
                ladder->ladderDateEdit->setDate(parseDayDate(date));
        }
        dataUpdated = true;
        showUpdatedDataDate(date);
        tradeSettings->setValue(QStringLiteral("Setup/lasttime"), date);
        marketPage->showDataUpdated();
        return true;
    };
    const bool ok = run();
    startupUpdateActive = false;
    startupRunning = false;
    if (closeRequested || shutDown) {
        autoUpdateRunning = false;
        shutDownNow();
        return true;
    }
    if (cancelled)
        return true;

    autoUpdateRunning = false;
    loginWindow.setSkipUpdateVisible(false);
    loginWindow.setUpdating(false);
    const bool skipped = autoUpdateSkipped;
    autoUpdateCancel = false;
    autoUpdateSkipped = false;
    QStringList notStored;
    if (!energyDaysMissing.isEmpty())
        notStored << energyDaysMissingText();
    if (!listsWritten)
        notStored << listsNotWrittenText();
    if (skipped)
        emit loginmsg(QStringLiteral("已跳过自动更新，可直接登录"), 0);
    else if (ok && !notStored.isEmpty())
        emit loginmsg(QStringLiteral("自动更新完成，") + notStored.join(QString()), 0);
    else if (ok)
        emit loginmsg(QStringLiteral("自动更新完成，准备就绪"), 0);
    else
        emit loginmsg(QStringLiteral("自动更新失败，请手工更新后再登录。"), 0);
    return true;
}

void MainWindow::onSkipStartupAutoUpdateRequested()
{
    if (!autoUpdateRunning || autoUpdateSkipped)
        return;
    autoUpdateCancel = true;
    autoUpdateSkipped = true;
    loginWindow.setSkipUpdateVisible(false);
    autoUpdateRunning = false;
    loginWindow.setUpdating(false);
    autoUpdateCancel = false;
    autoUpdateSkipped = false;
    emit loginmsg(QStringLiteral("已跳过自动更新，可直接登录"), 0);
}

// ---------------------------------------------------------------------------
// The limit-up refill, one day per tick

bool MainWindow::startLimitupRefill(bool askFirst)
{
    // Close only hid the window of the one that runs: show it again.
    if (limitupRefillRunning) {
        progressWindow->show();
        progressWindow->raise();
        return false;
    }
    if (refuseWhileUpdating())
        return false;
    if (askFirst
        && !Prompts::instance().confirm(this, QStringLiteral("注意"),
                                        QStringLiteral("为保证数据正确请在17：30分更新!\n节假日可忽略,盘中请取消！")))
        return false;
    // The question ran the event loop: a close there ends it all.
    if (shutDown || closeRequested)
        return false;
    // A newest day that cannot be read is no "up to date".
    bool latestRead = false;
    const QString latest = stockSqlMng->latestDate(0, &latestRead);
    if (!latestRead) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("股票数据库读取失败，请稍后重试！"));
        return false;
    }
    latestLimitupDate = latest;
    // Emits starttimer, which resets the day count and starts the timer.
    if (!monitor->collectPendingDates(latestLimitupDate)) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("已经是最新日期，不需要更新！"));
        return false;
    }
    limitupRefillRunning = true;
    energyDaysMissing.clear();
    dayRefillTimer->setInterval(refillTickMs);
    progressLabel->setText(QStringLiteral("正在请求数据..."));
    processbox(QStringLiteral("补充最新的数据库记录！"));
    return true;
}

void MainWindow::checkgetdays()
{
    // Inside another request's wait the day could not be fetched: the next
    // tick tries again.
    if (webRequestWaiting())
        return;
    dayRefillTimer->stop();
    if (monitor->pendingDates.isEmpty()) {
        limitupRefillRunning = false;
        return;
    }
    const QStringList days = monitor->pendingDates;
    const QString first = days.first();
    const QDate day = parseDayDate(first);
    const int total = std::max(1, monitor->pendingDateCount);
    setProgress(int(double(dayRefillCount) / double(total) * 100.0), QStringLiteral("当前处理日期为：") + first);
    const QString date = dayText(day);
    const bool fetched = day.isValid() && monitor->fetchLimitupList(date);
    if (shutDown)
        return;
    // Anything may have run while the fetch waited: a list that changed
    // meanwhile is no longer this run's.
    if (monitor->pendingDates != days) {
        qDebug() << "Limit-up refill stopped: the days to fetch changed while" << first << "was fetched";
        limitupRefillRunning = false;
        return;
    }
    monitor->pendingDates.removeOne(first);
    ++dayRefillCount;
    // A day that is not stored stops the refill: the days after it would
    // move the newest stored day past it, and it would never be fetched.
    if (!fetched || !storeLimitupDay(date)) {
        monitor->pendingDates.clear();
        limitupRefillRunning = false;
        progressWindow->close();
        QString text = fetched ? QStringLiteral("%1 的涨停数据写入失败，已停止补充，请稍后再试！").arg(first)
                               : QStringLiteral("%1 的涨停数据获取失败，已停止补充，请稍后再试！").arg(first);
        if (!energyDaysMissing.isEmpty())
            text += QLatin1Char('\n') + energyDaysMissingText();
        Prompts::instance().warning(this, QStringLiteral("提示"), text);
        return;
    }
    if (!monitor->pendingDates.isEmpty()) {
        dayRefillTimer->start();
        return;
    }

    limitupRefillRunning = false;
    latestLimitupDate = stockSqlMng->latestDate(0);
    showHisLimitupDay(latestLimitupDate); // 上一日 and 下一日 step from the day now shown
    if (marketPage->limitUpPage->yesterdaySelected()) {
        dayLimitupRows = hisLimitupRows;
        marketPage->limitUpPage->refreshLimitupBoard();
    }
    setProgress(100, date + QStringLiteral(",已全部完成！"));
    const bool dayRead = stockSqlMng->loadLimitups(date);
    if (ModelViewModel *ladder = marketPage->modelTab) {
        if (ladder->toplistModel)
            ladder->toplistModel->setRows(limitupRows);
        if (ladder->toplistView)
            ladder->toplistView->viewport()->update();
    }
    // Rows not read are no empty day: the file on disk stays.
    const bool popularityWritten =
        dayRead && DataFile::writePoolFile(popularityText(limitupRows), date, QStringLiteral("popularity"));
    QStringList notStored;
    if (!energyDaysMissing.isEmpty())
        notStored << energyDaysMissingText();
    if (!popularityWritten)
        notStored << QStringLiteral("%1 的人气文件写入失败，保留原文件。").arg(date);
    if (!notStored.isEmpty())
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("涨停数据已补充到 %1。\n").arg(date) + notStored.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------------------
// The model update

void MainWindow::updateModelData()
{
    // Another update running refuses this one now; a request of anything
    // else that waits only puts it off.
    if (refuseWhileUpdating())
        return;
    if (deferWhileRequestWaits(QStringLiteral("updateModelData"), [this] { updateModelData(); }))
        return;
    modelUpdateRunning = true;
    const auto running = qScopeGuard([this] {
        modelUpdateRunning = false;
        resumeDeferredActions();
    });

    Prompts &prompts = Prompts::instance();
    modelDate = newestDataDate;
    const QString date = newestDataDate;
    if (!saveEnergyUpDown(stockDb, date)) {
        prompts.warning(this, QStringLiteral("提示"), QStringLiteral("涨跌家数更新失败，请先点【更新数据】！"));
        return;
    }
    prompts.information(this, QStringLiteral("提示"), QStringLiteral("涨跌家数已更新!"));
    trainingPage->reloadEnergyList();
    if (marketPage->sentimentDialog)
        marketPage->sentimentDialog->close();

    // Until the snapshot is stored the data stays the day it was.
    const QString kept = QStringLiteral("\n数据未更新，仍为 %1。").arg(currentDataDate.value());
    if (!monitor->downloadDaySnapshot()) {
        if (!shutDown)
            prompts.warning(this, QStringLiteral("提示"), QStringLiteral("模型数据下载失败，请稍后重试！") + kept);
        return;
    }
    if (shutDown)
        return;
    const int storedMax = stockSqlMng->maxStockId();
    if (storedMax < 0) {
        prompts.warning(this, QStringLiteral("提示"), QStringLiteral("股票数据库读取失败，请稍后重试！") + kept);
        return;
    }
    if (daySnapshotHeader > storedMax) {
        if (!prompts.confirm(this, QStringLiteral("提示"), QStringLiteral("更新股票，点击继续！")))
            return;
        if (shutDown || closeRequested)
            return;
        // Stocks the table lacks would have their day's values dropped:
        // the update does not claim success without them.
        QString failure;
        const bool added = addNewStocks(&failure);
        if (shutDown)
            return;
        if (!added) {
            prompts.warning(this, QStringLiteral("提示"), failure + kept);
            return;
        }
    }
    QStringList missing;
    if (!stockSqlMng->saveRealtime(&missing)) {
        prompts.warning(this, QStringLiteral("提示"),
                        (missing.isEmpty() ? QStringLiteral("数据写入失败，请稍后重试！") : missingStocksText(missing))
                            + kept);
        return;
    }
    currentDataDate = date;
    showUpdatedDataDate(date);
    marketPage->showDataUpdated();

    // The day's lists are made from the new table, never from the old one;
    // the day counts as done only once the program runs on it.
    bool listsWritten = true;
    if (!reloadStockTable(&listsWritten)) {
        prompts.warning(this, QStringLiteral("提示"), reloadFailedText());
        return;
    }
    prompts.information(this, QStringLiteral("提示"), QStringLiteral("数据更新完成！"));
    if (!listsWritten)
        prompts.warning(this, QStringLiteral("提示"), listsNotWrittenText());
    QStringList exportsNotWritten = threadRead->exportModelLists(date);
    threadRead->modelDisplayNames();
    threadRead->classifyDailyModels();
    if (!threadRead->saveReservePool(date))
        exportsNotWritten << QStringLiteral("mystock_%1.dat").arg(date);
    if (!exportsNotWritten.isEmpty())
        prompts.warning(this, QStringLiteral("提示"), exportsNotWrittenText(exportsNotWritten));

    DataFile::writeTellInfo(QStringLiteral("0"));
    ModelViewModel *ladder = marketPage->modelTab;
    ladder->shownDate = date;
    if (ladder->ladderDateEdit)
        ladder->ladderDateEdit->setDate(parseDayDate(date));
    // A day that cannot be read keeps the rows shown, and says so.
    readLadderDay(date, ladder->sourceBox ? ladder->sourceBox->currentIndex() : 0);
    DataFile::readPopularityRows(date, 0);
    ladder->requestModelBuffers();

    // The labels not stored, each place named; what was there stays. The
    // last message says so instead of the success text.
    QStringList notWritten;
    // The client says a failed fetch only by signal, emitted inside the call.
    bool reasonsFailed = false;
    const std::vector<StockSqlMng::ConceptFields> before = StockSqlMng::conceptFieldsOfTable();
    const QMetaObject::Connection failed =
        connect(monitor, &Monitor::requestFailed, this, [&reasonsFailed](int kind) {
            if (kind == webKindDayLimitups)
                reasonsFailed = true;
        }, Qt::DirectConnection);
    monitor->getdatas(webKindDayLimitups); // direct
    disconnect(failed);
    if (shutDown)
        return;
    if (reasonsFailed)
        notWritten << QStringLiteral("涨停原因获取失败，保留原有涨停原因。");
    // The day's reasons are in the records now (or the stored ones, after a
    // failed fetch); the list of another day fetched earlier must not go
    // over them.
    if (!stockSqlMng->saveConceptArrays(false)) {
        // Not stored is not taken: the close would write them after all.
        StockSqlMng::putBackConceptFields(before);
        notWritten << QStringLiteral("涨停原因写入数据库失败，数据库保留原有涨停原因。");
    }

    const bool tdx = tdxWriteBackEnabled();
    if (tdx)
        writeTdxLabels(notWritten);
    if (!notWritten.isEmpty()) {
        prompts.warning(this, QStringLiteral("提示"),
                        QStringLiteral("属性标签未全部更新：\n") + notWritten.join(QLatin1Char('\n')));
        return;
    }
    if (tdx)
        prompts.information(this, QStringLiteral("提示"), QStringLiteral("属性标签更新完成！"));
}

void MainWindow::writeTdxLabels(QStringList &notWritten)
{
    MarkDatManager marks(tdxDirPath.value() + QStringLiteral("T0002/mark.dat"));
    if (!marks.load()) {
        if (tdxMarkSyncEnabled)
            notWritten << QStringLiteral("标记文件 mark.dat 读取失败，未写入标记。");
    } else if (tdxMarkSyncEnabled) {
        {
            QReadLocker lock(&stockTableLock);
            for (const LimitupRow &row : dayLimitupRows) {
                const auto it = stockMap.find(row.code);
                if (it != stockMap.end())
                    marks.setStockMark(row.code, it->second.nvt2arrs);
            }
        }
        if (!marks.save()) {
            qDebug() << "通达信 mark file not written:" << marks.path;
            notWritten << QStringLiteral("标记文件 mark.dat 写入失败，保留原文件。");
        }
    }
    if (!stockSqlMng->getnewamount())
        notWritten << QStringLiteral("涨停股成交额未能写入数据库。");
    if (!exportTdxSignals())
        notWritten << QStringLiteral("自定义信号文件 extern_user.txt 未能写入，保留原文件。");
}

// ---------------------------------------------------------------------------
// The reload after login

void MainWindow::refreshAfterLogin()
{
    DayBeforeList dayBefore;
    const bool listed = monitor->refreshRealList(&dayBefore); // direct
    if (shutDown)
        return;
    refreshIndexBar();
    // A failed or cut list is not the day's quotes; one read before the
    // opening stores the day before's close it gave.
    if (listed)
        stockSqlMng->savePrices(dayBefore);
    tradePage->orderBook->load();
    DataFile::readTactics();

    // Lists whose day cannot be read keep what they had, and are named.
    QStringList notRead;
    if (!stockSqlMng->loadLimitupGroups(latestLimitupDate, dayLimitupRows))
        notRead << dayNotReadText(latestLimitupDate, QStringLiteral("涨停数据"));
    {
        QReadLocker lock(&stockTableLock);
        for (LimitupRow &row : dayLimitupRows) {
            const auto it = stockMap.find(row.code);
            if (it == stockMap.end())
                continue;
            row.inc = it->second.inc;
            row.atLimitUp = it->second.atLimitUp;
        }
    }
    hisLimitupRows = dayLimitupRows;
    marketPage->limitUpPage->refreshLimitupBoard();
    marketPage->fightPage->loadReservePool();
    marketPage->fightPage->refreshTables();
    // The ladder shows its day's rows: a past day the user stepped to keeps
    // its own (and the model tables theirs, requestModelBuffers).
    if (marketPage->modelTab->isLive()) {
        if (stockSqlMng->loadLimitups(currentDataDate.value()))
            ladderRowsSource = 0;
        else
            notRead << dayNotReadText(currentDataDate.value(), QStringLiteral("梯队数据"));
    }
    if (dataUpdated) {
        const QStringList exportsNotWritten = threadRead->exportModelLists(currentDataDate.value());
        if (!exportsNotWritten.isEmpty())
            notRead << exportsNotWrittenText(exportsNotWritten);
        dataUpdated = false;
    }
    threadRead->classifyDailyModels();
    marketPage->modelTab->restoreSelectedModels();
    marketPage->modelTab->requestModelBuffers();
    trainingPage->reloadEnergyList();
    emit command(2);
    if (globalFavoritePanel)
        globalFavoritePanel->reloadPoolTables();
    if (activeFavoriteSidePopup)
        activeFavoriteSidePopup->reloadRows();
    if (!notRead.isEmpty())
        Prompts::instance().warning(this, QStringLiteral("提示"), notRead.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------------------
// The progress window

void MainWindow::processbox(const QString &title)
{
    progressClosedByUser = false;
    progressWindow->open(title);
}

void MainWindow::setProgress(int percent, const QString &text)
{
    progressWindow->setProgress(percent, text);
}

void MainWindow::processwin(int percent)
{
    progressBar->setValue(percent);
    progressLabel->setText(QStringLiteral("正在下载数据：%1%").arg(percent));
}

void MainWindow::curprocess(int value, const QString &info)
{
    progressLabel->setText(QStringLiteral("正在处理股票：") + info);
    progressBar->setValue(value);
}

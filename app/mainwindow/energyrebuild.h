#pragma once

// The rebuild of table Energy (the training room's energy flow) on a thread
// of its own: one row per day of table limitups with the day's non-ST
// limit-up total and its three leading reasons, then the breadth counts of
// the web API's market file.
//
// The market file is fetched first, before anything is written: when it
// cannot be had, every rebuilt day keeps the breadth counts (and highest
// board, where the table has those columns) it had, and breadthFailed()
// says so, instead of the counts turning to zero. The day rows are written
// in one transaction, the market counts in another: a day that cannot be
// counted or stored fails the rebuild with the old table kept, and a day's
// counts that cannot be stored keep every day's old counts (breadthFailed).
//
// Threads: run() works on a connection of its own, "energy_rebuild_<thread
// id>", opened and removed inside run(). The GUI thread reads the progress
// (state, totals, index, count) while the thread writes it: atomics. The
// message is guarded by a mutex. requestCancel() may be called from any
// thread; the open transaction is rolled back at the next day or record.

#include "limituprow.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <atomic>
#include <utility>
#include <vector>

class EnergyRebuildThread : public QThread
{
    Q_OBJECT
public:
    enum State { Starting = 0, CountingDays = 1, ReadingMarket = 2, Finished = 3, Failed = -1, Cancelled = -2 };

    // driver and databasePath of the stock database (the thread opens its
    // own connection with them), and the web API's base address.
    EnergyRebuildThread(const QString &driver, const QString &databasePath, const QString &webApiBase,
                        QObject *parent = nullptr);
    // Asks a running rebuild to stop and waits for it.
    ~EnergyRebuildThread() override;

    void requestCancel() { cancelRequested = true; }
    // How long the market file may take (tests shorten it).
    void setMarketTimeoutMs(int ms) { marketTimeoutMs = ms; }

    int state() const { return stateValue.load(); }
    int totalDays() const { return total.load(); }
    int currentDay() const { return index.load(); }
    int insertedRows() const { return inserted.load(); }
    // The market file could not be had or its counts not stored; the stored
    // breadth counts were kept.
    bool breadthFailed() const { return marketFailed.load(); }
    QString message() const;

    // Creates table Energy when missing and adds any of its 13 columns an
    // older table lacks. False when a statement fails.
    static bool ensureEnergyTable(QSqlDatabase db);
    // A day summary from the day's (reason, row count) pairs: total is the
    // sum; the three largest reasons other than "其他" (ties by reason, in
    // locale order) with their counts; "无数据" and 0 where there is none.
    static LimitupDaySummary summarize(const QString &date, std::vector<std::pair<QString, int>> counts);

protected:
    void run() override;

private:
    void setMessage(const QString &text);
    void fail(const QString &text);
    bool fetchMarketFile(QByteArray &data);
    void rebuild(QSqlDatabase db);

    const QString driver;
    const QString databasePath;
    const QString webApiBase;
    std::atomic<bool> cancelRequested{false};
    std::atomic<int> stateValue{Starting};
    std::atomic<int> total{0};
    std::atomic<int> index{0};
    std::atomic<int> inserted{0};
    std::atomic<bool> marketFailed{false};
    int marketTimeoutMs = 15000;
    mutable QMutex mutex;
    QString text; // mutex
};

// The progress window's value and text for a state of the rebuild: state 1
// min(90, n × 90 / total) with n = min(total, index + 1) (0 when total is 0)
// and "正在重建能量流转：n/total"; state 2 95 and "正在更新涨跌家数..."; state 3
// 100 and "更新完成". False (nothing to show) for the other states.
bool energyRebuildProgress(int state, int total, int index, int *percent, QString *text);

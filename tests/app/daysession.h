#pragma once

// The logged-in main window of the tests across market days: the web API's
// realtime list giving the day's figures, the quote stream (which carries
// only the day's changes), the window's own clock ticked by hand, and what
// the driver and the scanner raised, counted as they raise it.

#include "loginharness.h"
#include "marketdays.h"
#include "marketinfo.h"
#include "monitor.h"
#include "threaddriver.h"
#include "threadread.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWriteLocker>

#include <atomic>
#include <cmath>
#include <memory>

namespace MarketDays {

// A stock's figures as the web API's realtime list gives them.
struct ListQuote
{
    float preclose = 10, open = 10, high = 10, low = 10, price = 10;
    qint32 volume = 0;
};

// The list's 38-byte record of a stock id (1 is 600000).
inline QByteArray listRecord(const ListQuote &q, qint32 id = 1)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    const float inc = (q.price - q.preclose) / q.preclose * 100;
    out << id << q.open << q.high << q.price << q.low << inc << q.preclose << q.volume << 0.0f << quint8(0)
        << quint8(0);
    return record;
}

// The day's list from its opening: the day's previous close, nothing
// traded yet (open, high and low unknown).
inline ListQuote opening(float preclose)
{
    return {preclose, 0, 0, 0, preclose, 0};
}

inline qint64 fen(float price)
{
    return std::llround(double(price) * 100);
}

template<typename Change>
void changeStock(const QString &stockCode, Change change)
{
    QWriteLocker lock(&stockTableLock);
    change(stockMap.at(stockCode));
}

class DaySession
{
public:
    std::unique_ptr<LoginHarness> h;
    std::atomic<int> sales{0};
    std::atomic<int> read{0};       // stream frames read
    std::atomic<int> customBuys{0}; // the monitor's own buys (custombuy)
    std::atomic<int> tacticBuys{0}; // 一剑封喉 and 峰回路转 buys (showtrades)

    ~DaySession() { end(); }

    MainWindow &window() { return h->window(); }

    // What the web API's realtime list gives from now on.
    void serveList(const QByteArray &records) { h->api.setRoute(QStringLiteral("api/getfile=newreallist"), 200, records); }
    void serveList(const ListQuote &q) { serveList(listRecord(q)); }

    // The logged-in window at t (Shanghai's time) with the list as the
    // server gives it then, and the stream up; its market clock ticks only
    // when the test says. prepare runs on the program folder before the
    // window is built.
    bool start(const QDateTime &t, const QByteArray &list, const std::function<void(LoginHarness &)> &prepare = {})
    {
        return build(t, list, prepare) && logIn() && tick(t);
    }
    // The same window up at t, not logged in yet, its clock not ticked.
    bool build(const QDateTime &t, const QByteArray &list, const std::function<void(LoginHarness &)> &prepare = {})
    {
        Clock::pin(t);
        Clock::pinMonotonic(5000000);
        {
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.clear();
        }
        h.reset();
        sales = read = customBuys = tacticBuys = 0;
        h = std::make_unique<LoginHarness>();
        // A fresh install: no lists of an earlier run in the folder.
        QFile::remove(QDir(h->dir).filePath(QStringLiteral("data/tactics.txt")));
        if (prepare)
            prepare(*h);
        serveList(list);
        if (!h->build())
            return false;
        window().findChild<QTimer *>(QStringLiteral("delayTimer"))->stop();
        return true;
    }
    // The login, the stream up and what the workers raise counted.
    bool logIn()
    {
        const int links = h->quotes.connectionCount();
        if (!h->login()
            || !QTest::qWaitFor([&] { return h->quotes.connectionCount() > links && h->quotes.hasClient(); }, 5000))
            return false;
        QObject *w = &window();
        QObject::connect(window().positionDriver(), &ThreadDriver::selltrade, w, [this](int) { ++sales; },
                         Qt::DirectConnection);
        // Every frame read is told at once, whatever it applied.
        MarketInfo *quotes = window().quoteStream();
        QMetaObject::invokeMethod(quotes, [quotes] { quotes->setRefreshInterval(0); }, Qt::BlockingQueuedConnection);
        QObject::connect(quotes, &MarketInfo::realDataFinished, w, [this](int) { ++read; }, Qt::DirectConnection);
        const auto bought = [this](std::atomic<int> &count) {
            return [this, &count](const QString &text, int, const QString &) {
                ++count;
                QMutexLocker lock(&textsMutex);
                texts << text;
            };
        };
        QObject::connect(window().scanner(), &ThreadRead::custombuy, w, bought(customBuys), Qt::DirectConnection);
        QObject::connect(window().scanner(), &ThreadRead::showtrades, w, bought(tacticBuys), Qt::DirectConnection);
        return true;
    }
    bool start(const QDateTime &t, const ListQuote &list) { return start(t, listRecord(list)); }

    // Closes the window as the user does and starts the program again on the
    // same folder at t, logged in (else waiting at the login window, its
    // clock not ticked).
    bool restart(const QDateTime &t, bool loggedIn = true)
    {
        window().close();
        Clock::pin(TestSupport::asMachineReadsIt(t));
        if (!h->restart())
            return false;
        window().findChild<QTimer *>(QStringLiteral("delayTimer"))->stop();
        return !loggedIn || (logIn() && tick(t));
    }

    // Ends the program without its close (a crash, the power gone: nothing
    // of the close is written) and starts it again on the same folder at t,
    // logged in.
    bool startAfterACrash(const QDateTime &t)
    {
        Clock::pin(TestSupport::asMachineReadsIt(t));
        if (!h->restart())
            return false;
        window().findChild<QTimer *>(QStringLiteral("delayTimer"))->stop();
        return logIn() && tick(t);
    }

    // One record of the stream for a stock id: the day's change and opening
    // change in percent; true once the stream read it.
    bool stream(float inc, float openinc = 0, quint32 flags = 0, quint16 id = 1)
    {
        const int before = read;
        h->quotes.sendFrame(FakeQuoteServer::stockRecord(id, qint16(std::lround(inc * 100)),
                                                         qint16(std::lround(openinc * 100)), 0, flags));
        return QTest::qWaitFor([&] { return read > before; }, 5000);
    }

    bool tick(const QDateTime &t) { return MarketDays::tick(window(), t); }
    // From the first day's close into the second day's auction
    // (MarketDays::throughTheNight), the server giving the second day's list
    // from its opening on.
    bool throughTheNight(int first, int second, const ListQuote &dayList, const std::function<void()> &atNight = {})
    {
        return MarketDays::throughTheNight(window(), first, second, [&] {
            if (atNight)
                atNight();
            serveList(dayList);
        });
    }

    // The buy texts raised, in order.
    QStringList buyTexts()
    {
        QMutexLocker lock(&textsMutex);
        return texts;
    }
    QString lastBuyText()
    {
        const QStringList all = buyTexts();
        return all.isEmpty() ? QString() : all.last();
    }

    void end()
    {
        h.reset();
        QMutexLocker lock(&textsMutex);
        texts.clear();
    }

private:
    QMutex textsMutex;
    QStringList texts; // scanner thread; read after a tick
};

} // namespace MarketDays

#pragma once

// The 网际风 channel as the chart pages meet it in tests: the worker on a
// thread of its own with the stand-in library as Stock.dll (its callbacks
// come from the library's own thread), the small stock table, and the chart
// requests the library received.

#include "fakestockdllcontrol.h"
#include "globals.h"
#include "realstockdata.h"
#include "wjftestutil.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

class WjfChannelFixture
{
public:
    // Resets the channel, loads the small table and starts the worker;
    // false when the library cannot be installed or does not come up.
    bool start()
    {
        WjfTest::resetChannel(true);
        WjfTest::loadSmallTable();
        dir = std::make_unique<QTemporaryDir>();
        quoteDriverDirPath = dir->path();
        const QString path = FakeStockDll::install(dir->path());
        if (path.isEmpty())
            return false;
        fake = std::make_unique<FakeStockDll>(path);
        if (!fake->isValid())
            return false;
        fake->reset();
        worker = new RealStockData;
        thread = new QThread;
        worker->moveToThread(thread);
        thread->start();
        realStockDataWorker = worker;
        if (!QMetaObject::invokeMethod(worker, "askdata", Qt::BlockingQueuedConnection, Q_ARG(QString, QString()),
                                       Q_ARG(int, 1)))
            return false;
        return isStockDllReady();
    }

    void stop()
    {
        if (thread) {
            thread->quit();
            thread->wait();
        }
        delete worker;
        delete thread;
        worker = nullptr;
        thread = nullptr;
        realStockDataWorker = nullptr;
        fake.reset();
        dir.reset();
        WjfTest::resetChannel(false);
    }

    // The chart requests the library got so far, without their numbers.
    QStringList chartRequests()
    {
        static int markers = 0;
        const QString mark = QStringLiteral("股票数据?请求=标记&编号=%1").arg(++markers);
        postStockDllRequest(mark);
        if (!QTest::qWaitFor([&] { return fake->requests().contains(mark); }, 5000))
            return {QStringLiteral("(the library did not answer)")};
        QStringList out;
        for (QString r : fake->requests()) {
            if (r.contains(QStringLiteral("请求=标记")) || !r.contains(QStringLiteral("代码=")))
                continue;
            r.remove(QRegularExpression(QStringLiteral("&编号=\\d+")));
            out << r.mid(r.indexOf(QStringLiteral("请求=")));
        }
        return out;
    }

    // A chart request as chartRequests lists it.
    static QString request(const QString &kind, const QString &code, int count)
    {
        return QStringLiteral("请求=%1&代码=%2&数量=%3&复权=0&等待=2000").arg(kind, code).arg(count);
    }

    FakeStockDll *library() const { return fake.get(); }

private:
    std::unique_ptr<QTemporaryDir> dir;
    QThread *thread = nullptr;
    RealStockData *worker = nullptr;
    std::unique_ptr<FakeStockDll> fake;
};

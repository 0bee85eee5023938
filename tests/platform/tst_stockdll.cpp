/*
 * Runs the Stock.dll wrapper against a fake library installed in a temporary folder, from building
 * the path through load(), resolve() and start() to ask() and the callback. The tests stop at
 * different points on that path to see how a failure is reported. recordMessage() leaves what the
 * callback received in variables guarded by seenMutex, which the test reads afterwards. The second
 * class pins the byte offsets of the answers that the first one scripts as replies.
 */
#include "testmain.h"

#include "fakestockdllcontrol.h"
#include "stockdll.h"
#include "wjfanswerbuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QTest>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// What the callback saw; written on the library's thread.
std::mutex seenMutex;
QString seenKind;
QByteArray seenData;
QThread *seenThread = nullptr;

// Both arguments are copied before returning, so nothing here points into the library's buffers
// later. kind must end in a zero unit; data comes with its length.
int STOCKDLL_CALL recordMessage(const char16_t *kind, const void *data, int length)
{
    std::lock_guard<std::mutex> lock(seenMutex);
    seenKind = QString::fromUtf16(kind);
    seenData = QByteArray(static_cast<const char *>(data), length);
    seenThread = QThread::currentThread();
    return 1;
}

QString utf16At(const QByteArray &data, int offset)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData() + offset));
}

// Goes through an integer and memcpy because an offset need not be a multiple of 4: 1106 in the
// layout test leaves a remainder of 2.
float f32At(const QByteArray &data, int offset)
{
    const quint32 bits = qFromLittleEndian<quint32>(data.constData() + offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

class StockDllLibraryTest : public QObject
{
    Q_OBJECT
private slots:
    void pathIsTheFolderPlusStockDll()
    {
        QCOMPARE(StockDllLibrary::pathIn(QStringLiteral("/opt/wjf/")), QStringLiteral("/opt/wjf/Stock.dll"));
        // The folder is normalised as well as joined: wjf and the .. after it cancel out, leaving
        // /opt/q.
        QCOMPARE(StockDllLibrary::pathIn(QStringLiteral("/opt/wjf/../q")), QStringLiteral("/opt/q/Stock.dll"));
    }

    void loadFailuresAreToldApart()
    {
        QTemporaryDir dir;
        StockDllLibrary missing;
        QCOMPARE(missing.load(StockDllLibrary::pathIn(dir.path())), StockDllLibrary::FileMissing);
        QVERIFY(!missing.isLoaded());
        QVERIFY(!missing.resolve());

        QFile junk(dir.filePath(QStringLiteral("Stock.dll")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // The file exists and even starts with MZ, so the result has to be LoadFailed and not
        // FileMissing.
        junk.write("MZ this is no library");
        junk.close();
        StockDllLibrary broken;
        QCOMPARE(broken.load(junk.fileName()), StockDllLibrary::LoadFailed);
        QVERIFY(!broken.errorString().isEmpty());
        QVERIFY(!broken.hasAsk());
        QCOMPARE(broken.ask(QStringLiteral("股票数据?"), nullptr, 0), 0);
    }

    void missingStopExportFailsTheResolve()
    {
        QTemporaryDir dir;
        const QString path = FakeStockDll::install(dir.path(), false);
        QVERIFY(!path.isEmpty());
        StockDllLibrary lib;
        // The absent export shows only in resolve(); load() still succeeds, so a caller has to
        // check both.
        QCOMPARE(lib.load(path), StockDllLibrary::Loaded);
        QVERIFY(!lib.resolve());
    }

    // The real loading path: a shared library found by full path, started
    // with a callback, asked in UTF-16, and calling back from its own thread.
    void startAskAndCallBack()
    {
        QTemporaryDir dir;
        const QString path = FakeStockDll::install(dir.path());
        QVERIFY(!path.isEmpty());
        StockDllLibrary lib;
        QCOMPARE(lib.load(path), StockDllLibrary::Loaded);
        QCOMPARE(lib.load(QStringLiteral("/elsewhere/Stock.dll")), StockDllLibrary::Loaded); // kept
        QVERIFY(lib.resolve());
        QVERIFY(lib.hasAsk());

        FakeStockDll fake(path);
        QVERIFY2(fake.isValid(), qPrintable(fake.errorString()));
        // Clears earlier records so that the start count of 1 below comes from this start alone.
        fake.reset();
        QVERIFY(lib.start(&recordMessage) != 0);
        QCOMPARE(fake.startCount(), 1);

        const QByteArray answer = WjfAnswerBuilder(QStringLiteral("日线"))
                                      .code(QStringLiteral("SH600000"))
                                      .bar({1709856000u, 10.f, 11.f, 9.f, 10.5f, 1000.f, 2000.f})
                                      .bytes();
        // The script is keyed by a fragment of the request. The answer is 232 bytes, a 200-byte
        // header and one 32-byte bar, and ask() returns that size; the later request for 财务
        // matches no script and yields 0.
        fake.script(QStringLiteral("请求=日线"), answer);
        QByteArray buffer(4096, '\0');
        const QString request = QStringLiteral("股票数据?请求=日线&代码=SH600000&数量=1&复权=0&等待=2000&编号=90001");
        QCOMPARE(lib.ask(request, buffer.data(), buffer.size()), answer.size());
        QCOMPARE(buffer.left(answer.size()), answer);
        QCOMPARE(fake.requests(), QStringList{request});
        QCOMPARE(lib.ask(QStringLiteral("股票数据?请求=财务"), buffer.data(), buffer.size()), 0);

        QCOMPARE(fake.fire(QStringLiteral("提示信息"), QByteArray("abc", 3)), 1);
        // Taken only after fire() returns: recordMessage() locks the same mutex on the library's
        // thread and would block if the test already held it.
        std::lock_guard<std::mutex> lock(seenMutex);
        QCOMPARE(seenKind, QStringLiteral("提示信息"));
        QCOMPARE(seenData, QByteArray("abc"));
        QVERIFY(seenThread != nullptr);
        QVERIFY(seenThread != QThread::currentThread());
    }

    void startResultZero()
    {
        QTemporaryDir dir;
        const QString path = FakeStockDll::install(dir.path());
        StockDllLibrary lib;
        QCOMPARE(lib.load(path), StockDllLibrary::Loaded);
        QVERIFY(lib.resolve());
        FakeStockDll fake(path);
        fake.reset();
        fake.setStartResult(0);
        QCOMPARE(lib.start(&recordMessage), 0);
    }
};
KELVANE_TEST(StockDllLibraryTest)

// The test helper writes the answer layouts at the offsets the parser reads.
class WjfAnswerBuilderTest : public QObject
{
    Q_OBJECT
private slots:
    void layout()
    {
        WjfAnswerBuilder::Quote q;
        q.code = QStringLiteral("SH600000");
        q.name = QStringLiteral("浦发银行");
        q.time = 1709861400u;
        q.price = 10.5f;
        q.singlePriceRecord = true;
        q.preclose = 10.f;
        q.limitUp = 11.f;
        const QByteArray a = WjfAnswerBuilder(QStringLiteral("实时数据")).quote(q).quote(q).bytes();
        // A 200-byte header and 500 bytes per quote put the second quote at 700, so the checks
        // below read its fields from there: 724 is 24 bytes in, 820 is 120 and 1106 is 406.
        // Reading the second quote also checks the record size.
        QCOMPARE(a.size(), 200 + 2 * 500);
        QCOMPARE(utf16At(a, 0), QStringLiteral("实时数据"));
        QCOMPARE(qFromLittleEndian<qint32>(a.constData() + 24), 2);
        QCOMPARE(utf16At(a, 700), QStringLiteral("SH600000"));
        QCOMPARE(utf16At(a, 724), QStringLiteral("浦发银行"));
        QCOMPARE(qFromLittleEndian<quint32>(a.constData() + 788), 1709861400u);
        QCOMPARE(f32At(a, 820), 10.5f);
        QCOMPARE(int(a.at(1076)), 1);
        QCOMPARE(f32At(a, 1106), 10.f); // previous close, unaligned
        QCOMPARE(f32At(a, 1110), 11.f);

        const QByteArray f = WjfAnswerBuilder(QStringLiteral("财务")).finance(QStringLiteral("SZ000001"), 5.f).bytes();
        QCOMPARE(f.size(), 200 + 350);
        QCOMPARE(f32At(f, 428), 5.f);

        const QByteArray b = WjfAnswerBuilder(QStringLiteral("5分钟线"))
                                 .code(QStringLiteral("SZ000001"))
                                 .bar({7u, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f})
                                 .count(9)
                                 .bytes();
        QCOMPARE(b.size(), 232);
        QCOMPARE(utf16At(b, 28), QStringLiteral("SZ000001"));
        // count(9) overrides the number of bars added: one bar is stored and the size stays 232,
        // yet the header says 9.
        QCOMPARE(qFromLittleEndian<qint32>(b.constData() + 24), 9);
        QCOMPARE(f32At(b, 200 + 24), 6.f);
    }
};
KELVANE_TEST(WjfAnswerBuilderTest)

#include "tst_stockdll.moc"

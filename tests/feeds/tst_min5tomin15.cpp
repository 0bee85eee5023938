/*
 * Exercises convertMin5FileToMin15 through real files: each test writes little-endian 32-byte
 * records into a temporary folder, runs the conversion, then checks the return value and, in most
 * cases, the output bytes or the bars handed back. lcRecord builds both input and expected
 * records, so the two sides share one layout. The cases cover grouping by clock time, volume
 * overflow, torn and empty input, and failures that must leave an existing output as it was.
 */
#include "testmain.h"

#include "diskfull.h"
#include "min5tomin15.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <cstring>

namespace {

// Layout by offset: date 0, minutes 2, four prices 4 to 16, amount 20, volume 24, reserved 28.
// Minutes count from midnight, so 575 is 9 * 60 + 35, or 09:35.
QByteArray lcRecord(quint16 date, quint16 minutes, float open, float high, float low, float close,
                    float amount, qint32 volume)
{
    QByteArray r(32, '\0');
    char *p = r.data();
    auto putF = [](char *at, float f) {
        quint32 bits;
        // Copying the bits keeps the float's exact pattern without an aliasing cast, and lets the
        // integer conversion fix the byte order on any host.
        std::memcpy(&bits, &f, 4);
        qToLittleEndian<quint32>(bits, at);
    };
    qToLittleEndian<quint16>(date, p);
    qToLittleEndian<quint16>(minutes, p + 2);
    putF(p + 4, open);
    putF(p + 8, high);
    putF(p + 12, low);
    putF(p + 16, close);
    putF(p + 20, amount);
    qToLittleEndian<qint32>(volume, p + 24);
    qToLittleEndian<qint32>(-1, p + 28); // reserved: dropped
    return r;
}

// A short write counts as failure. The QFile closes on return, which flushes its buffer, so the
// converter then finds the whole content on disk.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// An unopenable file and an empty one both give an empty array; a caller that must tell them apart
// also checks that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Every slot makes its own QTemporaryDir, deleted when the slot ends, so no test depends on files
// left by another. Q_OBJECT in a .cpp file is why the .moc include at the end is needed.
class Min5ToMin15Test : public QObject
{
    Q_OBJECT
private slots:
    void sevenRecordsMakeTwo()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("SH600000.lc5"));
        const QString out = dir.filePath(QStringLiteral("SH600000.t15"));
        QByteArray input;
        input += lcRecord(100, 575, 10.0f, 10.5f, 9.8f, 10.2f, 1000.f, 10);  // 09:35
        input += lcRecord(100, 580, 10.2f, 10.9f, 9.8f, 10.6f, 2000.f, 20);  // 09:40, equal low
        input += lcRecord(100, 585, 10.6f, 10.7f, 9.5f, 10.4f, 3000.f, 30);  // 09:45
        input += lcRecord(100, 590, 10.4f, 11.0f, 10.3f, 10.9f, 4000.f, 40);
        input += lcRecord(100, 595, 10.9f, 11.0f, 10.1f, 10.8f, 5000.f, 50);
        // Chosen so that the second quarter's volume passes the qint32 maximum: 40 + 50 +
        // 2147483600 = 2147483690.
        input += lcRecord(100, 600, 10.8f, 10.9f, 10.0f, 10.7f, 6000.f, 2147483600);
        // 09:40 plus 25 minutes is 10:05, which opens the quarter ending at 615 that no later bar
        // completes. Its extreme high and low would show up at once if it leaked into the 600 bar.
        input += lcRecord(100, 605, 1.f, 99.f, 0.1f, 2.f, 7.f, 7);         // dropped
        input += QByteArray(10, '\x7f');                                     // torn tail
        QVERIFY(writeFile(in, input));

        QVector<LcBar> bars;
        QVERIFY(convertMin5FileToMin15(in, out, bars));
        // The bars handed back are the five-minute ones: all seven whole records, including the
        // one that reaches no output bar, but not the 10 torn bytes.
        QCOMPARE(bars.size(), 7);
        // Open comes from the first bar, close from the last, high and low are extremes, amount
        // and volume are sums. The second volume is added unsigned because the sum must wrap, here
        // to -2147483606, and signed overflow would be undefined. The replace calls zero the -1
        // that lcRecord puts in the reserved field, so copying that field through would fail.
        const QByteArray expected = lcRecord(100, 585, 10.0f, 10.9f, 9.5f, 10.4f, 6000.f, 60)
                                        .replace(28, 4, QByteArray(4, '\0'))
                                    + lcRecord(100, 600, 10.4f, 11.0f, 10.0f, 10.7f, 15000.f,
                                               qint32(quint32(90) + quint32(2147483600)))
                                          .replace(28, 4, QByteArray(4, '\0'));
        QCOMPARE(readFile(out).toHex(), expected.toHex());
    }

    // A fifteen-minute bar holds the five-minute bars of one day that end
    // within it: a bar missing from the file, or a day that ends early,
    // shifts none of the bars after it.
    void groupsFollowTheClock_data()
    {
        QTest::addColumn<QList<int>>("input");    // date * 10000 + minutes of each bar
        QTest::addColumn<QList<int>>("expected"); // date * 10000 + minutes, then the bar count as volume
        QTest::newRow("whole quarters") << QList<int>{1000575, 1000580, 1000585, 1000590, 1000595, 1000600}
                                        << QList<int>{1000585, 3, 1000600, 3};
        QTest::newRow("09:40 missing") << QList<int>{1000575, 1000585, 1000590, 1000595, 1000600, 1000605,
                                                     1000610, 1000615}
                                       << QList<int>{1000585, 2, 1000600, 3, 1000615, 3};
        // The change of day closes the 900 quarter with only two bars, still stamped 900 rather
        // than 895.
        QTest::newRow("15:00 missing, next day")
            << QList<int>{1000890, 1000895, 1010575, 1010580, 1010585} << QList<int>{1000900, 2, 1010585, 3};
        // The bar at 590 yields nothing, as neither a bar at 600 nor any later one shows that its
        // quarter is over.
        QTest::newRow("the last quarter still forming") << QList<int>{1000575, 1000580, 1000585, 1000590}
                                                        << QList<int>{1000585, 3};
    }
    void groupsFollowTheClock()
    {
        QFETCH(QList<int>, input);
        QFETCH(QList<int>, expected);
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("SZ000001.lc5"));
        const QString out = dir.filePath(QStringLiteral("SZ000001.t15"));
        QByteArray data;
        // 1000575 splits into date 100 and minute 575. Each bar has volume 1, so an output volume
        // equals the number of bars merged.
        for (int key : input)
            data += lcRecord(quint16(key / 10000), quint16(key % 10000), 10, 11, 9, 10.5f, 100, 1);
        QVERIFY(writeFile(in, data));
        QVector<LcBar> bars;
        QVERIFY(convertMin5FileToMin15(in, out, bars));
        const QByteArray written = readFile(out);
        QList<int> got;
        for (int at = 0; at + 32 <= written.size(); at += 32) {
            const uchar *p = reinterpret_cast<const uchar *>(written.constData() + at);
            got << qFromLittleEndian<quint16>(p) * 10000 + qFromLittleEndian<quint16>(p + 2)
                << qFromLittleEndian<qint32>(p + 24);
        }
        QCOMPARE(got, expected);
    }

    void emptyInputGivesEmptyOutput()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("a.lc5"));
        const QString out = dir.filePath(QStringLiteral("a.t15"));
        QVERIFY(writeFile(in, QByteArray()));
        QVERIFY(writeFile(out, QByteArray("old")));
        // Starts with one stale bar to prove that the conversion clears the vector instead of
        // appending to it.
        QVector<LcBar> bars{LcBar()};
        QVERIFY(convertMin5FileToMin15(in, out, bars));
        QVERIFY(bars.isEmpty());
        QVERIFY(QFile::exists(out));
        QCOMPARE(readFile(out), QByteArray());
    }

    void missingInputOrFolderTouchesNothing()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("a.t15"));
        QVERIFY(writeFile(out, QByteArray("old")));
        QVector<LcBar> bars;
        QVERIFY(!convertMin5FileToMin15(dir.filePath(QStringLiteral("none.lc5")), out, bars));
        QCOMPARE(readFile(out), QByteArray("old"));

        const QString in = dir.filePath(QStringLiteral("a.lc5"));
        // Three whole records of 32 bytes, so the input is present and the absent Min15 folder is
        // what makes the call fail. The folder must not be created either.
        QVERIFY(writeFile(in, QByteArray(96, '\0')));
        const QString noFolder = dir.filePath(QStringLiteral("Min15/a.t15"));
        QVERIFY(!convertMin5FileToMin15(in, noFolder, bars));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Min15"))));
    }

    void fullDiskKeepsTheOldOutput()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.lc5"));
        QByteArray data;
        // Minutes 575 to 600 fill two quarters, so the new output would be 64 bytes against 32 in
        // the old file.
        for (int i = 0; i < 6; ++i)
            data += lcRecord(2024, quint16(575 + 5 * i), 10, 11, 9, 10.5f, 1000, 100);
        QVERIFY(writeFile(in, data));
        const QByteArray old = lcRecord(2023, 585, 1, 2, 1, 2, 3, 4);
        QVector<LcBar> bars;
        const auto r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull::SizeLimit,
                                                       dir.filePath(QStringLiteral("out/out.lc15")), old,
                                                       [&] { return convertMin5FileToMin15(in, dir.filePath(QStringLiteral("out/out.lc15")), bars); });
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
    }
};
KELVANE_TEST(Min5ToMin15Test)

#include "tst_min5tomin15.moc"

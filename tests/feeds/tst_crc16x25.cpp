#include "testmain.h"

#include "crc16x25.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTest>

#include <vector>

class Crc16X25Test : public QObject
{
    Q_OBJECT
private slots:
    void checkValue()
    {
        // The catalogued check value of CRC-16/X-25.
        QCOMPARE(crc16X25("123456789", 9), quint16(0x906E));
        QCOMPARE(crc16X25(nullptr, 0), quint16(0x0000));
    }

    void sameAsQChecksumForEveryLength()
    {
        // Fresh random bytes for every length 0-4096, at every alignment of
        // the eight-byte steps, against Qt's own checksum.
        QRandomGenerator random(20240105);
        std::vector<quint32> words(4096 / 4 + 3);
        for (int length = 0; length <= 4096; ++length) {
            random.fillRange(words.data(), qsizetype(words.size()));
            const char *p = reinterpret_cast<const char *>(words.data()) + length % 8;
            const quint16 expected = qChecksum(p, uint(length));
            if (crc16X25(p, size_t(length)) != expected)
                QFAIL(qPrintable(QStringLiteral("length %1 differs").arg(length)));
        }
    }
};
KELVANE_TEST(Crc16X25Test)

#include "tst_crc16x25.moc"

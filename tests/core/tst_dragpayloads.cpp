/*
 * Checks the functions that turn dragged stocks and pools into JSON bytes and read them back out
 * of QMimeData. The writers are compared byte for byte, so key order and spacing count: compact
 * QJsonDocument output has no blanks and sorts its keys. Readers are fed through mimeWith, partly
 * with a writer's own output and partly with hand-made bytes that are oversized, blank or of the
 * wrong shape.
 */
#include "testmain.h"

#include "dragpayloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTest>

namespace {

// The caller owns the result. Tests pass .get() of the temporary straight to a reader, which works
// because it lives until the full expression ends; a reader may not keep the pointer.
std::unique_ptr<QMimeData> mimeWith(const char *type, const QByteArray &data)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QString::fromLatin1(type), data);
    return mime;
}

// A JSON array of n distinct six-digit codes.
QByteArray manyCodes(int n)
{
    // 600000 + i stays six digits up to n = 400000; n = 3 gives 600000, 600001, 600002.
    QJsonArray array;
    for (int i = 0; i < n; ++i)
        array.append(QStringLiteral("%1").arg(600000 + i, 6, 10, QLatin1Char('0')));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// QTest runs the private slots as tests; one ending in _data supplies rows, and its namesake runs
// once per row.
class DragPayloadsTest : public QObject
{
    Q_OBJECT
private slots:
    void favStockIsCompactAndNamesOnlyWhenKnown()
    {
        QCOMPARE(favStockPayload("600000", QStringLiteral("浦发银行"), "2024-03-01"),
                 QStringLiteral(R"({"code":"600000","date":"2024-03-01","name":"浦发银行"})").toUtf8());
        // An empty name drops its key, while an empty date is still written as "".
        QCOMPARE(favStockPayload("600000", QString(), QString()), QByteArray(R"({"code":"600000","date":""})"));
    }

    void favStockReader_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("date");
        QTest::newRow("values trimmed") << QByteArray(R"({"code":" 600000 ","date":"2024-03-01 "})") << "600000"
                                        << "2024-03-01";
        QTest::newRow("not an object reads empty") << QByteArray("600000") << "" << "";
        QTest::newRow("an array reads empty") << QByteArray(R"(["600000"])") << "" << "";
        // Well-formed JSON whose x run alone fills the limit, so the size, not a parse error, must
        // empty both fields.
        QByteArray huge = "{\"code\":\"600000\",\"date\":\"" + QByteArray(DragPayloadMaxBytes, 'x') + "\"}";
        QTest::newRow("too large reads empty") << huge << "" << "";
    }
    void favStockReader()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, code);
        QFETCH(QString, date);
        FavStockPayload read;
        // True is expected for the unusable rows too: the result tells that the type was present,
        // not that the content made sense.
        QVERIFY(readFavStockPayload(mimeWith(FavStockMimeType, payload).get(), &read));
        QCOMPARE(read.code, code);
        QCOMPARE(read.date, date);
    }

    void favStockReaderWantsItsType()
    {
        FavStockPayload read;
        QVERIFY(!readFavStockPayload(nullptr, &read));
        QVERIFY(!readFavStockPayload(mimeWith(TacticsPoolMimeType, "{}").get(), &read));
    }

    void favoritePoolRoundTrip()
    {
        const QByteArray payload
            = favoritePoolPayload("qrfav_短线", QStringLiteral(" 短线 "), {" 600000", "", "000001 ", "  "});
        QCOMPARE(payload, QStringLiteral(R"({"blockName":"qrfav_短线","codes":["600000","000001"],"displayName":"短线"})")
                              .toUtf8());
        QString block, display;
        QStringList codes;
        QVERIFY(parseFavoritePoolPayload(mimeWith(FavoritePoolMimeType, payload).get(), &block, &display, &codes));
        QCOMPARE(block, QStringLiteral("qrfav_短线"));
        QCOMPARE(display, QStringLiteral("短线"));
        // The extra parentheses keep the macro from splitting the braces at their comma.
        QCOMPARE(codes, (QStringList{"600000", "000001"}));
        // A blank display name is left out.
        QVERIFY(!favoritePoolPayload("qrfav_x", "  ", {}).contains("displayName"));
    }

    void favoritePoolReader_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("codes");
        // Bytes that are no JSON object serve as the block name itself, trimmed and without codes.
        QTest::newRow("bare block name") << QByteArray(" qrfav_A \n") << true << "qrfav_A" << 0;
        QTest::newRow("empty payload") << QByteArray("  ") << false << "" << 0;
        // The five surplus codes are dropped and the read still succeeds. At nine bytes a code,
        // quotes and comma included, the whole list must fit within DragPayloadMaxBytes.
        QTest::newRow("codes capped")
            << QByteArray(R"({"blockName":"b","codes":)" + manyCodes(DragPayloadMaxCodes + 5) + "}") << true << "b"
            << DragPayloadMaxCodes;
        // One byte over; a shorter run of letters would pass as a bare block name.
        QTest::newRow("too large") << QByteArray(DragPayloadMaxBytes + 1, 'a') << false << "" << 0;
    }
    void favoritePoolReader()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, ok);
        QFETCH(QString, block);
        QFETCH(int, codes);
        // Old values show that the reader clears its outputs, even when it returns false.
        QString blockName = "stale", display = "stale";
        QStringList list{"stale"};
        QCOMPARE(parseFavoritePoolPayload(mimeWith(FavoritePoolMimeType, payload).get(), &blockName, &display, &list),
                 ok);
        QCOMPARE(blockName, block);
        QCOMPARE(list.size(), codes);
        QVERIFY(display.isEmpty());
    }

    void tacticsPoolKeepsDistinctSixCharacterCodes()
    {
        // " 600000" repeats the first code once trimmed; "60000" has five characters and
        // "SH600519" eight, so two codes remain. The name is written with its spaces, and the
        // reader trims it.
        const QByteArray payload = tacticsPoolPayload(" 龙头 ", {"600000", " 600000", "60000", "000001", "SH600519"});
        QCOMPARE(payload, QStringLiteral(R"({"codes":["600000","000001"],"name":" 龙头 "})").toUtf8());
        QString name;
        QStringList codes;
        QVERIFY(readTacticsPoolPayload(mimeWith(TacticsPoolMimeType, payload).get(), &name, &codes));
        QCOMPARE(name, QStringLiteral("龙头"));
        QCOMPARE(codes, (QStringList{"600000", "000001"}));
    }

    void tacticsPoolReader_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("codes");
        // The reader doesn't apply the writer's six-character rule: "abc" stays.
        QTest::newRow("codes trimmed, blanks skipped")
            << QByteArray(R"({"name":"a","codes":[" 600000 ",""," ","abc"]})") << true
            << QStringList{"600000", "abc"};
        QTest::newRow("no codes") << QByteArray(R"({"name":"a","codes":[]})") << false << QStringList();
        QTest::newRow("not an object") << QByteArray(R"(["600000"])") << false << QStringList();
        QTest::newRow("not JSON") << QByteArray("600000") << false << QStringList();
    }
    void tacticsPoolReader()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, ok);
        QFETCH(QStringList, codes);
        QString name;
        QStringList read;
        QCOMPARE(readTacticsPoolPayload(mimeWith(TacticsPoolMimeType, payload).get(), &name, &read), ok);
        QCOMPARE(read, codes);
        // Even a payload accepted above is refused under another pool's type.
        QVERIFY(!readTacticsPoolPayload(mimeWith(FavoritePoolMimeType, payload).get(), &name, &read));
    }
};
KELVANE_TEST(DragPayloadsTest)

#include "tst_dragpayloads.moc"

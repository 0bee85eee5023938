#include "testmain.h"

#include "globals.h"
#include "machinezone.h"
#include "positionlist.h"
#include "tradedialog.h"
#include "tradefixture.h"

#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>

// A time a position does not have (not sold yet, a row written without
// one) reads as none: the epoch's start is no trade's time, and the market
// opened no session on 1970-01-01 08:00:00.
class NotSoldYetTest : public QObject
{
    Q_OBJECT

    static PositionRecord record(qint64 buytime, qint64 selltime)
    {
        PositionRecord r;
        r.orderid = 2147483600;
        r.stockid = 7;
        r.code = QStringLiteral("600000");
        r.name = QStringLiteral("浦发银行");
        r.buyprice = 10;
        r.num = 1000;
        r.state = 1;
        r.sellmode = 3;
        r.buytime = buytime;
        r.selltime = selltime;
        return r;
    }

    static qint64 at(int y, int mo, int d, int h, int mi)
    {
        return TestSupport::shanghaiTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch();
    }

private slots:
    void init()
    {
        Stock a = TradeFixture::stock(7, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        a.currentPrice = 10.5f;
        TradeFixture::install({a});
    }
    void cleanup()
    {
        TradeFixture::setPositions({});
        TradeFixture::clearTable();
    }

    // The history table's and the position table's time columns, in every
    // zone the machine may keep.
    void tableTimes_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("column");
        QTest::addColumn<qint64>("buytime");
        QTest::addColumn<qint64>("selltime");
        QTest::addColumn<QString>("text");
        const qint64 bought = at(2024, 6, 3, 9, 31);
        const qint64 sold = at(2024, 6, 4, 10, 5);
        for (const QByteArray &zone : TestSupport::machineZones()) {
            const auto row = [&zone](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromLatin1(zone), QString::fromUtf8(name))));
            };
            row("closed trade without its sale time") << zone << true << 9 << bought << qint64(0) << QString();
            row("closed trade without its buy time") << zone << true << 8 << qint64(0) << sold << QString();
            row("position without its buy time") << zone << false << 8 << qint64(0) << qint64(0) << QString();
            // Controls: a time the record has.
            row("closed trade's sale time") << zone << true << 9 << bought << sold << QStringLiteral("2024-06-04 10:05:00");
            row("position's buy time") << zone << false << 8 << bought << qint64(0) << QStringLiteral("2024-06-03 09:31:00");
        }
    }
    void tableTimes()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, history);
        QFETCH(int, column);
        QFETCH(qint64, buytime);
        QFETCH(qint64, selltime);
        QFETCH(QString, text);
        const TestSupport::MachineZone machine(zone);
        PositionList positions;
        HistradeList closed;
        PositionRecordModel &model = history ? static_cast<PositionRecordModel &>(closed) : positions;
        model.setPositions({record(buytime, selltime)});
        QCOMPARE(model.index(0, column).data().toString(), text);
    }

    // 订单添加与修改 of a held position: 卖出时间 says it is not sold, and a
    // 确认 that leaves it so stores no time; a time the user sets is
    // stored as the market's.
    void dialogTimes_data()
    {
        QTest::addColumn<QByteArray>("zone");
        for (const QByteArray &zone : TestSupport::machineZones())
            QTest::newRow(zone.constData()) << zone;
    }
    void dialogTimes()
    {
        QFETCH(QByteArray, zone);
        const TestSupport::MachineZone machine(zone);
        const PositionRecord held = record(at(2024, 6, 3, 9, 31), 0);
        TradeFixture::setPositions({held});
        TradeDialog dialog;
        dialog.setPosition(held);
        QCOMPARE(dialog.sellTimeEdit->text(), QStringLiteral("未卖出"));
        QCOMPARE(dialog.buyTimeEdit->text(), QStringLiteral("2024-06-03 09:31:00"));
        PositionRecord r;
        QVERIFY(dialog.collectPosition(&r));
        QCOMPARE(r.selltime, qint64(0));
        QCOMPARE(r.buytime, held.buytime);

        // A row written without its buy time reads so too, and keeps none.
        TradeFixture::setPositions({record(0, 0)});
        TradeDialog unknown;
        unknown.setPosition(record(0, 0));
        QCOMPARE(unknown.buyTimeEdit->text(), QStringLiteral("未知"));
        QVERIFY(unknown.collectPosition(&r));
        QCOMPARE(r.buytime, qint64(0));
        TradeFixture::setPositions({held});

        // Control: the user sets a sale time.
        dialog.sellTimeEdit->setDateTime(QDateTime(QDate(2024, 6, 4), QTime(10, 5), Qt::UTC));
        QCOMPARE(dialog.sellTimeEdit->text(), QStringLiteral("2024-06-04 10:05:00"));
        QVERIFY(dialog.collectPosition(&r));
        QCOMPARE(r.selltime, at(2024, 6, 4, 10, 5));
    }

    // Over 未卖出 the user types a sale time as in any time field.
    void aTimeTypedOverNoTime()
    {
        const PositionRecord held = record(at(2024, 6, 3, 9, 31), 0);
        TradeFixture::setPositions({held});
        TradeDialog dialog;
        dialog.setPosition(held);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.sellTimeEdit->setFocus(Qt::TabFocusReason);
        // The fields advance as they fill, as in 买入时间.
        QTest::keyClicks(dialog.sellTimeEdit, QStringLiteral("20240604100500"));
        QCOMPARE(dialog.sellTimeEdit->text(), QStringLiteral("2024-06-04 10:05:00"));
        PositionRecord r;
        QVERIFY(dialog.collectPosition(&r));
        QCOMPARE(r.selltime, at(2024, 6, 4, 10, 5));
    }

    // The longest order id (ten digits) is read whole in its field.
    void orderIdFitsItsField()
    {
        const PositionRecord held = record(at(2024, 6, 3, 9, 31), 0);
        TradeDialog dialog;
        dialog.setPosition(held);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit *edit = dialog.orderIdEdit;
        QCOMPARE(edit->text(), QStringLiteral("2147483600"));
        const int needs = edit->fontMetrics().horizontalAdvance(edit->text());
        // A line edit keeps two pixels of its own on either side of the text.
        const int has = edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4;
        QVERIFY2(needs <= has, qPrintable(QStringLiteral("needs %1, has %2").arg(needs).arg(has)));
        // Nor does it lie over 位置ID's label.
        for (QWidget *w : dialog.findChildren<QWidget *>()) {
            if (w != edit && w->isVisible() && w->parentWidget() == &dialog && w->geometry().intersects(edit->geometry()))
                QFAIL(qPrintable(QStringLiteral("%1 %2 at %3..%4 lies over the order id at %5..%6")
                                     .arg(QString::fromLatin1(w->metaObject()->className()),
                                          w->property("text").toString())
                                     .arg(w->geometry().left())
                                     .arg(w->geometry().right())
                                     .arg(edit->geometry().left())
                                     .arg(edit->geometry().right())));
        }
    }
};
KELVANE_TEST(NotSoldYetTest)

#include "tst_notsoldyet.moc"

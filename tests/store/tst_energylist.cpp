/*
 * Checks the table model behind the daily energy view, from the database load through to what each
 * role returns for a cell. Rows reach the model by two separate calls: loadRows() fills allRows()
 * from the Energy table without a model reset, while setRows() puts the given rows on show. The
 * window set by setHotDays() and setHotStartOffset() then decides which reason is the hot spot,
 * and so which cells get a background and a larger bold font. The cases share stockDb, the skin
 * colours, the UI scale and marketBreadthDays, which init() puts back before each one.
 */
#include "testmain.h"

#include "breadth.h"
#include "datafile.h"
#include "energylist.h"
#include "globals.h"
#include "storetestutil.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

// Reason slots left out stay blank with a count of 0. Breadth level is not worked out here, so a
// case that needs the up/down colour sets up, down and level by hand.
EnergyRow day(const QString &date, const char *h1, int n1, const char *h2 = "", int n2 = 0,
              const char *h3 = "", int n3 = 0)
{
    EnergyRow r;
    r.date = date;
    r.hot1 = QString::fromUtf8(h1);
    r.hot1num = n1;
    r.hot2 = QString::fromUtf8(h2);
    r.hot2num = n2;
    r.hot3 = QString::fromUtf8(h3);
    r.hot3num = n3;
    return r;
}

// The summary repeats the row's date and has a total above 0 because insertEnergyDay() refuses a
// summary of another day or one with a total of 0.
bool addDay(const QString &date)
{
    LimitupDaySummary s;
    s.date = date;
    s.total = 50;
    s.hot1 = QStringLiteral("机器人");
    s.hot1num = 12;
    return insertEnergyDay(stockDb, date, s);
}

// Gives the first field of the first row. A failed query and an empty result both give an invalid
// QVariant, which reads as empty text, so a comparison with expected text fails instead of reading
// a row that is not there.
QVariant scalar(const QString &sql)
{
    QSqlQuery q(stockDb);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

QVariant cell(const EnergyList &m, int row, int column, int role = Qt::DisplayRole)
{
    return m.data(m.index(row, column), role);
}

// The rows of hot cells as "row:column", in table order.
QStringList hotCells(const EnergyList &m)
{
    // A valid background is what marks a hot cell, so this list shows both that the right cells
    // are marked and that no others are.
    QStringList cells;
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            if (cell(m, r, c, Qt::BackgroundRole).isValid())
                cells << QStringLiteral("%1:%2").arg(r).arg(c);
    return cells;
}

} // namespace

class EnergyListTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs no case at all if this fails, which suits a class whose cases share stockDb.
    void initTestCase() { QVERIFY(!openFreshStockDb(false).isEmpty()); }
    void init()
    {
        // Each case starts without the table, since loadRowsAndIndexAfterDate() needs to see it
        // missing and the others count on finding only their own days.
        QSqlQuery(stockDb).exec(QStringLiteral("DROP TABLE IF EXISTS Energy"));
        // Undoes what hotBackgroundFollowsTheSkin() and cellsAndColours() change; both settings
        // are global and would outlive the model that used them.
        applySkinColors(1);
        publishUiScale(1.0, 1.0);
        marketBreadthDays.clear();
    }
    void cleanupTestCase()
    {
        marketBreadthDays.clear();
        StockSqlMng::closeDatabase();
    }

    void passesTheModelTester()
    {
        EnergyList m;
        // The tester is attached before the first setRows() so that it follows every reset and
        // repaint below; in QtTest mode an inconsistency it finds becomes a test failure.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setRows({day("2024-05-10", "A", 5, "B", 3), day("2024-05-09", "B", 4)});
        m.setHotDays(1);
        m.refreshHotMarks();
        // Emptying the rows must leave the ten columns and their headers in place.
        m.setRows({});
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 10);
        QCOMPARE(m.headerData(4, Qt::Horizontal).toString(), QStringLiteral("第一热点"));
        QCOMPARE(m.headerData(9, Qt::Horizontal).toString(), QStringLiteral("板"));
    }

    void hotWindowSetters_data()
    {
        QTest::addColumn<bool>("days");  // else the offset
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        // Days are held within 1 to 30, while the offset has only its lower bound of 0 tested
        // here, as its upper end depends on the rows.
        QTest::newRow("0 days is 1") << true << 0 << 1;
        QTest::newRow("45 days is 30") << true << 45 << 30;
        QTest::newRow("-3 days is 1") << true << -3 << 1;
        QTest::newRow("12 days") << true << 12 << 12;
        QTest::newRow("negative offset is 0") << false << -3 << 0;
        QTest::newRow("offset 7") << false << 7 << 7;
    }
    void hotWindowSetters()
    {
        QFETCH(bool, days);
        QFETCH(int, value);
        QFETCH(int, stored);
        EnergyList m;
        m.setRows({day("d1", "A", 1), day("d2", "B", 1)});
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        // One call for either setter, chosen by the data row, so both go through the same signal
        // checks.
        auto set = [&](int v) { days ? m.setHotDays(v) : m.setHotStartOffset(v); };
        // Read from the model instead of written down as a default: an offset of -3 is stored as
        // 0, which is what a new model already has, so that row expects no signal.
        const int before = days ? m.hotDays() : m.hotStartOffset();
        set(value);
        QCOMPARE(days ? m.hotDays() : m.hotStartOffset(), stored);
        QCOMPARE(changed.count(), stored == before ? 0 : 1);
        if (!changed.isEmpty()) {
            // A changed window can move the hot spot to another cell, so the repaint spans the
            // whole table: with two rows, from 0,0 to 1,9.
            QCOMPARE(changed[0][0].toModelIndex(), m.index(0, 0));
            QCOMPARE(changed[0][1].toModelIndex(), m.index(1, 9));
            // Only the background and font depend on the hot spot; texts and text colours need no
            // repaint.
            QCOMPARE(changed[0][2].value<QVector<int>>(),
                     QVector<int>({Qt::BackgroundRole, Qt::FontRole}));
        }
        // The comparison is made after limiting: a second 45 becomes 30 again, equals the stored
        // value and emits nothing.
        changed.clear();
        set(value);  // the stored value again
        QCOMPARE(changed.count(), 0);
    }

    void noRepaintWithoutRows()
    {
        EnergyList m;
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        // The value is kept although there is no cell to repaint, so rows set later are marked
        // with the window of 9.
        m.setHotDays(9);
        m.refreshHotMarks();
        QCOMPARE(m.hotDays(), 9);
        QCOMPARE(changed.count(), 0);
        m.setRows({day("d1", "A", 1)});
        m.refreshHotMarks();  // always repaints when there are rows
        QCOMPARE(changed.count(), 1);
    }

    void hotSpotWindowAndTies()
    {
        EnergyList m;
        // A: 6 + 5 and B: 9 + 2 tie at 11; A reached it first.
        m.setRows({day("d1", "B", 9, "A", 6), day("d2", "A", 5, "B", 2), day("d3", "B", 30)});
        // Two days leave d3 and its 30 for B outside the window; otherwise B would win without a
        // tie.
        m.setHotDays(2);
        QCOMPARE(m.hotName(), QStringLiteral("A"));
        // Reason names sit in columns 4, 6 and 8 with their counts to the right, so A is in the
        // second slot of d1 (column 6) and the first of d2 (column 4).
        QCOMPARE(hotCells(m), QStringList({"0:6", "1:4"}));
        QCOMPARE(cell(m, 0, 6, Qt::FontRole).value<QFont>().pixelSize(), 13);
        QVERIFY(cell(m, 0, 6, Qt::FontRole).value<QFont>().bold());
        QCOMPARE(cell(m, 0, 4, Qt::FontRole).value<QFont>().pixelSize(), 12);
        QVERIFY(!cell(m, 0, 4, Qt::FontRole).value<QFont>().bold());

        // Widening to the third day makes B the hot spot over all three rows.
        m.setHotDays(5);
        // B now has 9 + 2 + 30 = 41 against 11 for A. Five days over three rows simply covers them
        // all.
        QCOMPARE(m.hotName(), QStringLiteral("B"));
        QCOMPARE(hotCells(m), QStringList({"0:4", "1:6", "2:4"}));

        // An offset past the end keeps the last row only.
        m.setHotStartOffset(10);
        // With three rows the offset of 10 is cut to index 2, which leaves one row for a window of
        // five days.
        QCOMPARE(m.hotStart(), 2);
        QCOMPARE(m.hotCount(), 1);
        QCOMPARE(hotCells(m), QStringList({"2:4"}));

        // "无数据" never becomes the hot spot, even with the largest count.
        m.setHotStartOffset(0);
        m.setRows({day("d1", "无数据", 50, "C", 1)});
        QCOMPARE(m.hotName(), QStringLiteral("C"));
        QCOMPARE(hotCells(m), QStringList({"0:6"}));
        // The padded text shows that names are trimmed before the check. With no other reason left
        // there is no hot spot, so the name is empty and no cell is marked.
        m.setRows({day("d1", " 无数据 ", 50)});
        QCOMPARE(m.hotName(), QString());
        QVERIFY(hotCells(m).isEmpty());
    }

    void hotBackgroundFollowsTheSkin_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QColor>("background");
        QTest::newRow("light") << 0 << QColor("#ececec");
        QTest::newRow("dark") << 1 << QColor("#303030");
        QTest::newRow("gray") << 2 << QColor("#2f3236");
    }
    void hotBackgroundFollowsTheSkin()
    {
        QFETCH(int, skin);
        QFETCH(QColor, background);
        EnergyList m;
        m.setRows({day("d1", "A", 3)});
        // The skin changes after the rows are set and nothing is told to the model, so the colour
        // has to be looked up when the cell is asked for.
        applySkinColors(skin);
        QCOMPARE(cell(m, 0, 4, Qt::BackgroundRole).value<QColor>(), background);
        // The count beside a hot name is not marked, only the name.
        QVERIFY(!cell(m, 0, 5, Qt::BackgroundRole).isValid());
    }

    void loadRowsAndIndexAfterDate()
    {
        EnergyList m;
        m.loadRows();  // no table
        QVERIFY(m.allRows().empty());
        QCOMPARE(m.indexAfterDate(QStringLiteral("2024-05-10")), -1);

        // Added out of date order, so the newest-first result comes from the load and not from the
        // order of insertion.
        QVERIFY(addDay(QStringLiteral("2024-05-09")));
        QVERIFY(addDay(QStringLiteral("2024-05-08")));
        QVERIFY(addDay(QStringLiteral("2024-05-10")));
        // 30 / 200 = 0.15 gives level 2 below. The table has no level column; the level is derived
        // while loading.
        QVERIFY(QSqlQuery(stockDb).exec(
            QStringLiteral("update Energy set up = 30, down = 200 where date = '2024-05-09'")));
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        m.loadRows();
        QCOMPARE(reset.count(), 0);  // loading shows nothing by itself
        QCOMPARE(int(m.allRows().size()), 3);
        QCOMPARE(m.allRows()[0].date, QStringLiteral("2024-05-10"));
        QCOMPARE(m.allRows()[1].level, 2);
        // The result is the next older day, one row further down. The oldest day has none and an
        // unknown date has no place in the list, so both give -1.
        QCOMPARE(m.indexAfterDate(QStringLiteral("2024-05-10")), 1);
        QCOMPARE(m.indexAfterDate(QStringLiteral("2024-05-09")), 2);
        QCOMPARE(m.indexAfterDate(QStringLiteral("2024-05-08")), -1);
        QCOMPARE(m.indexAfterDate(QStringLiteral("2024-05-11")), -1);
    }

    void scrollRequest()
    {
        EnergyList m;
        QSignalSpy scroll(&m, &EnergyList::requestScrollToRow);
        const std::vector<EnergyRow> rows = {day("2024-05-10", "A", 1), day("2024-05-09", "A", 1),
                                             day("2024-05-09", "B", 1)};
        m.setRows(rows);  // no scroll date
        QCOMPARE(scroll.count(), 0);

        // This call and the same rows again give one request in all, for row 1, although rows 1
        // and 2 share the date.
        m.setScrollDate(QStringLiteral("2024-05-09"));
        m.setRows(rows);
        QCOMPARE(scroll.count(), 1);
        QCOMPARE(scroll[0][0].toInt(), 1);  // the first row of that day

        m.setScrollDate(QStringLiteral("2023-01-03"));
        m.setRows(rows);
        QCOMPARE(scroll.count(), 1);  // no row has it
    }

    void saveBreadthAddsTheHighestBoard()
    {
        QVERIFY(ensureEnergyTable(stockDb));
        QVERIFY(addDay(QStringLiteral("2024-05-10")));
        // The second field is the board count. 300750 and 000001 tie at 6, and the earlier record
        // supplies highcode.
        QVERIFY(DataFile::writePoolFile(QStringLiteral("600000,4,1|300750,6,3|000001,6,2"),
                                        QStringLiteral("2024-05-10"), QStringLiteral("toplist")));
        // saveBreadth() takes no argument; it works from this global list, in the order up, down,
        // limit-ups, limit-downs.
        marketBreadthDays = {{QStringLiteral("2024-05-10"), 500, 200, 70, 3}};
        EnergyList m;
        QVERIFY(m.saveBreadth());
        // In SQL, joining with NULL gives NULL, so a single column left unset would empty the
        // whole text and fail the comparison.
        QCOMPARE(scalar("select up||','||down||','||limitupnum||','||limitdownnum||','||highmax||"
                        "','||highcode from Energy")
                     .toString(),
                 QStringLiteral("500,200,70,3,6,300750"));
        QVERIFY(QFile::exists(appDirPath + "/data/sentiment/Sentiment_Cycle_data.js"));
        m.loadRows();
        QCOMPARE(m.allRows()[0].level, 3);

        {
            // The inner scope releases the mutex before the calls below, which save these counts.
            QMutexLocker lock(&breadthMutex);
            breadthUpCount = 1200;
            breadthDownCount = 3400;
        }
        QVERIFY(m.saveUpDown(QStringLiteral("2024-05-10")));
        QVERIFY(!m.saveUpDown(QStringLiteral("2024-05-11")));
        QCOMPARE(scalar("select up||'/'||down from Energy").toString(), QStringLiteral("1200/3400"));
    }

    void cellsAndColours()
    {
        publishUiScale(1.25, 1.0);
        EnergyList m;
        // The four days sit on either side of each threshold: totals of 81, 39, 80 and 40, and
        // limit-downs of 21 and 20. Their levels match the ratios 2.5, 0.15, 0.3 and no falling
        // stocks.
        EnergyRow hot = day("2024-05-10", "机器人", 10, "算力", 9, "无数据", 0);
        hot.total = 81;
        hot.limitdownnum = 21;
        hot.up = 500;
        hot.down = 200;
        hot.level = 3;
        EnergyRow cold = day("2024-05-09", "A", 1, "B", 12, "C", 11);
        cold.total = 39;
        cold.limitdownnum = 20;
        cold.up = 30;
        cold.down = 200;
        cold.level = 2;
        EnergyRow mid = day("2024-05-08", "A", 1);
        mid.total = 80;
        mid.up = 60;
        mid.down = 200;
        mid.level = 1;
        EnergyRow even = day("2024-05-07", "A", 1);
        even.total = 40;
        even.up = 100;
        even.down = 0;
        m.setRows({hot, cold, mid, even});

        QStringList texts;
        for (int c = 0; c < 10; ++c)
            texts << cell(m, 0, c).toString();
        QCOMPARE(texts, QStringList({"2024-05-10", "81", "21", "500/200", "机器人", "10", "算力",
                                     "9", "无数据", "0"}));
        QCOMPARE(cell(m, 3, 3).toString(), QStringLiteral("100/0"));

        auto fg = [&](int r, int c) { return cell(m, r, c, Qt::ForegroundRole).value<QColor>(); };
        // total: below 40 falling, above 80 rising
        QCOMPARE(fg(0, 1), skinColorTable.riseColor);
        QCOMPARE(fg(1, 1), skinColorTable.fallColor);
        QCOMPARE(fg(2, 1), skinColorTable.neutralTextColor);
        QCOMPARE(fg(3, 1), skinColorTable.neutralTextColor);
        // limit-downs above 20
        QCOMPARE(fg(0, 2), skinColorTable.fallColor);
        QCOMPARE(fg(1, 2), skinColorTable.neutralTextColor);
        // up/down by breadth level
        QCOMPARE(fg(0, 3), skinColorTable.riseColor);
        // Levels 1 and 2 share the falling colour; level 2 is told apart by the second colour
        // checked further down.
        QCOMPARE(fg(1, 3), skinColorTable.fallColor);
        QCOMPARE(fg(2, 3), skinColorTable.fallColor);
        QCOMPARE(fg(3, 3), skinColorTable.neutralTextColor);
        // reason counts above 9
        QCOMPARE(fg(0, 5), skinColorTable.highlightColor);
        // A count of 9 is not above the limit, while the 10 in the first slot is.
        QCOMPARE(fg(0, 7), skinColorTable.neutralTextColor);
        QCOMPARE(fg(1, 7), skinColorTable.highlightColor);
        QCOMPARE(fg(1, 9), skinColorTable.highlightColor);
        QCOMPARE(fg(0, 0), skinColorTable.neutralTextColor);
        // This is the hot cell: being hot changes its background and font but not its text colour.
        QCOMPARE(fg(1, 6), skinColorTable.neutralTextColor);

        // Only column 3 of a level-2 day carries the second colour.
        QCOMPARE(cell(m, 1, 3, Qt::UserRole + 1).value<QColor>(), skinColorTable.fallColor);
        QVERIFY(!cell(m, 0, 3, Qt::UserRole + 1).isValid());
        QVERIFY(!cell(m, 1, 2, Qt::UserRole + 1).isValid());

        // Fonts at scale 1.25, taken at each call: 16 → 20, 12 → 15, 13 → 16.
        auto font = [&](int r, int c) { return cell(m, r, c, Qt::FontRole).value<QFont>(); };
        QCOMPARE(m.hotName(), QStringLiteral("B"));  // its 12 beats the 10 of 机器人
        // Row 2 holds no hot cell, so it shows the plain fonts of each column.
        for (int c : {1, 2, 5, 7, 9}) {
            QCOMPARE(font(2, c).pixelSize(), 20);
            QVERIFY(font(2, c).bold());
        }
        QCOMPARE(font(2, 3).pixelSize(), 15);
        QVERIFY(font(2, 3).bold());
        QCOMPARE(font(2, 0).pixelSize(), 15);
        QVERIFY(!font(2, 0).bold());
        // 13 × 1.25 = 16.25, kept as whole pixels.
        QCOMPARE(font(1, 6).pixelSize(), 16);  // the hot cell
        QVERIFY(font(1, 6).bold());
        publishUiScale(1.0, 1.0);
        QCOMPARE(font(2, 1).pixelSize(), 16);

        for (int c = 0; c < 10; ++c)
            QCOMPARE(cell(m, 2, c, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QVERIFY(!cell(m, 0, 0, Qt::ToolTipRole).isValid());
    }
};
KELVANE_TEST(EnergyListTest)

#include "tst_energylist.moc"

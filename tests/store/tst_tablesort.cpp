/*
 * Tests the orders used for LimitupRow and Stock lists, plus the isHttpUrl check. Small hand-made
 * lists pin down exact results: which key leads, how ties break, where null pointers end up. A
 * second layer fills records with seeded random values and runs the comparators through an
 * exhaustive rule checker, then runs the sorts on copies of the same records. The global
 * limitupBoardMode is the state shared between tests: it changes what one column sorts by, so it
 * is reset after each test.
 */
#include "testmain.h"

#include "globals.h"
#include "tablesort.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Builds a row from the fields the ladder order uses; group is stored in label. Fields not set
// here keep their LimitupRow defaults, so tests assign times and dates afterwards.
LimitupRow row(const QString &code, const QString &name = QString(), qint32 boards = 0,
               const QString &group = QString())
{
    LimitupRow r;
    r.code = code;
    r.name = name;
    r.boardCount = boards;
    r.label = group;
    return r;
}

QStringList codes(const std::vector<LimitupRow> &rows)
{
    QStringList out;
    for (const LimitupRow &r : rows)
        out << r.code;
    return out;
}

// Writes a null entry as "null", so an expected list can also state where the nulls stand.
QStringList codes(const StockPtrList &stocks)
{
    QStringList out;
    for (const Stock *s : stocks)
        out << (s ? s->code : QStringLiteral("null"));
    return out;
}

// Checks that less is a strict weak order over items: irreflexive,
// asymmetric, transitive, and incomparability transitive. Returns the first
// broken rule, empty when none.
template <typename T>
QString strictWeakOrderFault(const std::vector<T> &items, const std::function<bool(const T &, const T &)> &less)
{
    // Tries all ordered triples, so the cost grows with the cube of the item count; keep the
    // samples to a few dozen. Indices may coincide, which is harmless because an item must be
    // equivalent to itself.
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        if (less(items[i], items[i]))
            return QStringLiteral("reflexive at %1").arg(i);
        for (size_t j = 0; j < n; ++j) {
            const bool ij = less(items[i], items[j]);
            const bool ji = less(items[j], items[i]);
            if (ij && ji)
                return QStringLiteral("not asymmetric at %1,%2").arg(i).arg(j);
            for (size_t k = 0; k < n; ++k) {
                const bool jk = less(items[j], items[k]);
                const bool ik = less(items[i], items[k]);
                if (ij && jk && !ik)
                    return QStringLiteral("not transitive at %1,%2,%3").arg(i).arg(j).arg(k);
                // Two items are equivalent when neither is less than the other. Plain < on {1,
                // NaN, 2} breaks the rule below: 1 and NaN are equivalent, NaN and 2 are
                // equivalent, yet 1 < 2, so the result names 0,1,2.
                const bool equivIJ = !ij && !ji;
                const bool equivJK = !jk && !less(items[k], items[j]);
                const bool equivIK = !ik && !less(items[k], items[i]);
                if (equivIJ && equivJK && !equivIK)
                    return QStringLiteral("incomparability not transitive at %1,%2,%3").arg(i).arg(j).arg(k);
            }
        }
    }
    return QString();
}

// Values drawn from small pools, so that ties are common; floats include
// not-a-number.
struct RandomValues
{
    // The fixed seed gives the same records on each run, so a failure can be repeated. Adding,
    // removing or reordering draws shifts all the values drawn after that point.
    QRandomGenerator gen{20240611};
    float number()
    {
        // Zero is listed twice, so it comes up in about two draws of seven and ties stay frequent
        // even among the floats.
        static const float pool[] = {-3.5f, 0.f, 0.f, 2.25f, 9.98f, 10.f, std::numeric_limits<float>::quiet_NaN()};
        return pool[gen.bounded(int(sizeof pool / sizeof pool[0]))];
    }
    qint32 small() { return qint32(gen.bounded(4)); }
    QString text()
    {
        // The bound in the next line is the length of this pool written out by hand, so change
        // both together.
        static const char *pool[] = {"", "a", "b", "银行", "医药"};
        return QString::fromUtf8(pool[gen.bounded(5)]);
    }
    bool flag() { return gen.bounded(2) == 1; }
};

} // namespace

// Qt Test runs the private slots as tests, apart from special names: cleanup runs after each test,
// and a slot ending in _data supplies rows to the slot it is named after.
class TableSortTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after a failed test as well, so a test that stops early in mode 1 cannot change the
    // column 5 order seen by the next one.
    void cleanup() { limitupBoardMode = 0; }

    void limitupColumnsFollowTheirSense()
    {
        std::vector<LimitupRow> rows{row("000002", "b"), row("600001", "c"), row("300001", "a")};
        // The flag selects a column's own leading direction, not plain ascending: true puts the
        // highest code first in column 0, but sorts names from a upwards in column 1.
        sortLimitupRowsByColumn(rows, 0, true);
        QCOMPARE(codes(rows), QStringList({"600001", "300001", "000002"}));
        sortLimitupRowsByColumn(rows, 1, true);
        QCOMPARE(codes(rows), QStringList({"300001", "000002", "600001"}));
    }

    void limitupColumnFiveDependsOnTheListMode()
    {
        std::vector<LimitupRow> rows{row("1"), row("2"), row("3")};
        rows[0].enter_time = 300;
        rows[1].enter_time = 100;
        rows[2].enter_time = 200;
        rows[0].label = QStringLiteral("b");
        rows[1].label = QStringLiteral("a");
        rows[2].label = QStringLiteral("c");
        limitupBoardMode = 0;
        sortLimitupRowsByColumn(rows, 5, true);
        QCOMPARE(codes(rows), QStringList({"2", "3", "1"})); // enter_time early to late
        // Same rows and same column, only the global differs: the key is now label in descending
        // order, c, b, a.
        limitupBoardMode = 1;
        sortLimitupRowsByColumn(rows, 5, true);
        QCOMPARE(codes(rows), QStringList({"3", "1", "2"})); // industry large to small
    }

    void ladderOrdersByColumnThenGroupThenBoards()
    {
        std::vector<LimitupRow> rows{row("1", "x", 2, "g1"), row("2", "x", 5, "g1"), row("3", "x", 3, "g0"),
                                     row("4", "a", 1, "g2")};
        sortLadderRowsByColumn(rows, 1, true);
        // Name first; equal names by group, then most boards first.
        QCOMPARE(codes(rows), QStringList({"4", "3", "2", "1"}));
        // False reverses the tie-breaks along with the name, giving the exact mirror of the
        // previous result: within g1, 2 boards now come before 5.
        sortLadderRowsByColumn(rows, 1, false);
        QCOMPARE(codes(rows), QStringList({"1", "2", "3", "4"}));
        // Column 0 with true puts the most boards first: 5, 3, 2, 1.
        sortLadderRowsByColumn(rows, 0, true);
        QCOMPARE(codes(rows), QStringList({"2", "3", "1", "4"}));
    }

    void nullStocksGoLastAndOtherColumnsKeepTheOrder()
    {
        Stock a, b, c;
        a.code = QStringLiteral("000003");
        b.code = QStringLiteral("000001");
        c.code = QStringLiteral("000002");
        for (bool ascending : {true, false}) {
            StockPtrList list{&a, nullptr, &b, &c};
            sortStocksByColumn(list, 0, ascending);
            // The null is last in both directions, so a descending order cannot be had by simply
            // swapping the arguments of the ascending one.
            QCOMPARE(list.back(), nullptr);
            QCOMPARE(codes(list).mid(0, 3), ascending ? QStringList({"000001", "000002", "000003"})
                                                      : QStringList({"000003", "000002", "000001"}));
        }
        // This one list goes through all the remaining calls. Its null sits in second place, so
        // even moving nulls to the end would show up as a change.
        StockPtrList list{&a, nullptr, &b, &c};
        for (int column : {7, -1}) {
            sortStocksByColumn(list, column, true);
            QCOMPARE(codes(list), QStringList({"000003", "null", "000001", "000002"}));
        }
        // Column 6 here and column 4 in the next call have no order of their own in these tables,
        // so both calls must leave the list as it was.
        sortModelStocksByColumn(list, 6, true);
        sortToplistStocksByColumn(list, 4, true);
        QCOMPARE(codes(list), QStringList({"000003", "null", "000001", "000002"}));
    }

    void fixedOrders()
    {
        Stock opened, high, low, nan;
        opened.openedAtLimit = true;
        high.inc = 9;
        low.inc = 1;
        nan.inc = std::numeric_limits<float>::quiet_NaN();
        StockPtrList list{nullptr, &low, &nan, &high, &opened};
        std::sort(list.begin(), list.end(), compareStocksForBoard);
        // An opened stock leads, then inc runs from high to low, with not-a-number after the real
        // numbers and null at the very end.
        QCOMPARE(list, StockPtrList({&opened, &high, &low, &nan, nullptr}));

        Stock bank, pharma1, pharma2;
        bank.industry = QStringLiteral("a");
        pharma1.industry = pharma2.industry = QStringLiteral("b");
        pharma1.openinc = 1;
        pharma2.openinc = 3;
        list = {&bank, nullptr, &pharma1, &pharma2};
        std::sort(list.begin(), list.end(), compareStocksForModelWindow);
        // Industry descends, so b comes before a; inside b the larger openinc leads, 3 before 1;
        // null is last.
        QCOMPARE(list, StockPtrList({&pharma2, &pharma1, &bank, nullptr}));

        LimitupRow early = row("1"), late = row("2");
        early.time = QStringLiteral("09:31");
        late.time = QStringLiteral("14:00");
        early.limitupdate = QStringLiteral("2024-01-02");
        late.limitupdate = QStringLiteral("2024-03-01");
        // Both argument orders are tried, since a comparator that returned true for everything
        // would pass the first half alone.
        QVERIFY(compareLimitupRowsByTime(early, late) && !compareLimitupRowsByTime(late, early));
        QVERIFY(compareLimitupRowsByDateDesc(late, early) && !compareLimitupRowsByDateDesc(early, late));
        const LimitupReasonGroup big{QStringLiteral("x"), {early, late}}, small{QStringLiteral("y"), {early}};
        QVERIFY(compareLimitupGroupsBySize(big, small) && !compareLimitupGroupsBySize(small, big));
        const StockGroup many{QStringLiteral("x"), {&bank, &pharma1}}, one{QStringLiteral("y"), {&bank}};
        QVERIFY(compareStockGroupsBySize(many, one) && !compareStockGroupsBySize(one, many));
    }

    // Every order is strict and weak on random records with ties, not-a-
    // number changes and null records (std::sort's precondition).
    void everyOrderIsStrictWeak()
    {
        RandomValues r;
        // The store gets its full size up front and is not resized later, because the list below
        // holds pointers to its elements.
        std::vector<Stock> stockStore(36);
        StockPtrList stocks;
        for (Stock &s : stockStore) {
            s.code = QStringLiteral("00000%1").arg(r.small());
            s.whitetype = r.small();
            s.inc = r.number();
            s.openinc = r.number();
            s.strengthMinutes = r.small();
            s.industry = r.text();
            s.nvt2arrs = r.text();
            s.openedAtLimit = r.flag();
            s.atLimitUp = r.flag();
            stocks.push_back(&s);
        }
        // Two nulls let the checker compare separate null entries, which must count as equivalent,
        // and give the sorts below a pair to place at the end.
        stocks.push_back(nullptr);
        stocks.push_back(nullptr);
        std::vector<LimitupRow> rows(36);
        for (LimitupRow &l : rows) {
            l.name = r.text();
            l.label = r.text();
            l.boardCount = r.small();
            l.inc = r.number();
            l.time = r.text();
            l.limitupdate = r.text();
        }

        using StockLess = std::function<bool(Stock *const &, Stock *const &)>;
        const auto checkStocks = [&](const char *what, const StockLess &less) {
            const QString fault = strictWeakOrderFault<Stock *>(stocks, less);
            // QVERIFY2 returns from the lambda only, so after a failure the test is marked failed
            // but the remaining orders are still checked.
            QVERIFY2(fault.isEmpty(), qPrintable(QString::fromLatin1(what) + QLatin1String(": ") + fault));
        };
        checkStocks("board", [](Stock *const &a, Stock *const &b) { return compareStocksForBoard(a, b); });
        checkStocks("model window",
                    [](Stock *const &a, Stock *const &b) { return compareStocksForModelWindow(a, b); });
        // Each number is the last column tried, inclusive. Model 6 and Toplist 4 are columns that
        // leave a list unchanged, so the no-order case is checked too.
        const std::pair<StockTable, int> tables[] = {{StockTable::Realtime, 7}, {StockTable::Model, 6},
                                                     {StockTable::Toplist, 4}, {StockTable::Fight, 7}};
        for (const auto &table : tables)
            for (int column = 0; column <= table.second; ++column)
                for (bool ascending : {true, false})
                    checkStocks("column", [&](Stock *const &a, Stock *const &b) {
                        return stockColumnLess(table.first, column, ascending, a, b);
                    });

        using RowLess = std::function<bool(const LimitupRow &, const LimitupRow &)>;
        const auto checkRows = [&](const char *what, const RowLess &less) {
            const QString fault = strictWeakOrderFault<LimitupRow>(rows, less);
            QVERIFY2(fault.isEmpty(), qPrintable(QString::fromLatin1(what) + QLatin1String(": ") + fault));
        };
        checkRows("time", compareLimitupRowsByTime);
        checkRows("date", compareLimitupRowsByDateDesc);
        for (int column = 0; column <= 4; ++column)
            for (bool flag : {true, false})
                checkRows("ladder", [&](const LimitupRow &a, const LimitupRow &b) {
                    return ladderRowLess(column, flag, a, b);
                });

        // The sorts themselves on the same records (the debug build of this
        // test checks std::sort's preconditions as well).
        for (int mode : {0, 1}) {
            limitupBoardMode = mode;
            for (int column = 0; column <= 9; ++column)
                for (bool flag : {true, false}) {
                    // Each pass starts from the unsorted rows; the ladder sort then takes the copy
                    // already ordered by the first sort.
                    std::vector<LimitupRow> copy = rows;
                    sortLimitupRowsByColumn(copy, column, flag);
                    QCOMPARE(copy.size(), rows.size());
                    sortLadderRowsByColumn(copy, column, flag);
                }
        }
        for (int column = 0; column <= 7; ++column) {
            StockPtrList copy = stocks;
            sortStocksByColumn(copy, column, column % 2 == 0);
            sortModelStocksByColumn(copy, column, true);
            sortToplistStocksByColumn(copy, column, false);
            QCOMPARE(copy.size(), stocks.size());
            // The Toplist sort ran last, and its columns 0 to 3 put both nulls at the end even
            // with the flag false. Column 4 leaves the order alone, so nothing is claimed from
            // there on.
            if (column < 4)
                QVERIFY(!copy.back() && !copy[copy.size() - 2]);
        }
        std::vector<LimitupReasonGroup> groups;
        // Twenty groups share sizes 0 to 3, so equal sizes are certain and empty groups can occur.
        for (int i = 0; i < 20; ++i)
            groups.push_back({QString::number(i), std::vector<LimitupRow>(size_t(r.small()))});
        std::sort(groups.begin(), groups.end(), compareLimitupGroupsBySize);
        QVERIFY(std::is_sorted(groups.begin(), groups.end(), compareLimitupGroupsBySize));
    }

    void httpUrls_data()
    {
        // Columns must be declared before the first row, and their names must match those fetched
        // in httpUrls, which runs once per row.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("http");
        QTest::newRow("http") << "http://x.cn/a" << true;
        QTest::newRow("https upper") << "HTTPS://x" << true;
        // The expected results ask for a scheme match that ignores case and leading blanks, needs
        // both slashes, and does not require a host after them.
        QTest::newRow("leading blanks") << "  \thttp://x" << true;
        QTest::newRow("scheme only") << "https://" << true;
        QTest::newRow("ftp") << "ftp://x" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("bare host") << "www.x.cn" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one slash") << "http:/x" << false;
    }
    void httpUrls()
    {
        QFETCH(QString, text);
        QFETCH(bool, http);
        QCOMPARE(isHttpUrl(text), http);
    }
};

KELVANE_TEST(TableSortTest)
#include "tst_tablesort.moc"

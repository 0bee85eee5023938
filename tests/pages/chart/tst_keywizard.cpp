/*
 * Drives a KeyWizard by setting its line edit's text, sending keys and choosing rows, and checks
 * the matched entries, the list model and the showSearch signal. One database file is built in
 * initTestCase and shared by the cases, while init loads the stocks from it and builds a new
 * wizard before each. A case that edits the file must therefore undo the edit itself; the wizard's
 * own state needs no undoing.
 */
#include "testmain.h"

#include "globals.h"
#include "keywizard.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Keeps the order of the entries, so comparing the result with a list checks the sorting as well
// as the matches.
QStringList codesOf(const QVector<KeyWizardEntry> &entries)
{
    QStringList out;
    for (const KeyWizardEntry &e : entries)
        out << e.code;
    return out;
}

} // namespace

// The key wizard over the fixture's stock table plus a few rows for the
// board labels: the search, the choice and the keys it takes.
class KeyWizardTest : public QObject
{
    Q_OBJECT

    QString dbPath;
    std::unique_ptr<KeyWizard> wizard;

    // Position of the code among the rows matched now, or -1 when it is not listed; -1 must not be
    // passed on to at().
    int row(const QString &code) const
    {
        return codesOf(wizard->matchedEntries()).indexOf(code);
    }
    // Qt emits textChanged only when the text differs from before, so setting the same text again
    // starts no new search.
    void type(const QString &text) { wizard->lineEdit()->setText(text); }

private slots:
    void initTestCase()
    {
        StockSqlMng::closeDatabase();
        dbPath = StockDbFixture::create(TestSupport::programDir());
        QVERIFY(!dbPath.isEmpty());
        StockDbFixture::Row bond;
        bond.id = 20;
        bond.code = QStringLiteral("123456");
        bond.name = QStringLiteral("转债一号");
        bond.pinying = QStringLiteral("ZZYH");
        // Each further row starts as a copy and keeps what is not overwritten: neeq and shortCode
        // have the name and pinyin of bj and differ from it only in id and code.
        StockDbFixture::Row bj = bond;
        bj.id = 21;
        bj.code = QStringLiteral("830001");
        bj.name = QStringLiteral("北交一号");
        bj.pinying = QStringLiteral("BJYH");
        StockDbFixture::Row neeq = bj;
        neeq.id = 22;
        neeq.code = QStringLiteral("430001");
        StockDbFixture::Row shortCode = bj;
        shortCode.id = 23;
        // Five digits instead of six: emptyTextListsEverythingButShortCodes expects this row to be
        // left out.
        shortCode.code = QStringLiteral("60001");
        QVERIFY(StockDbFixture::addRows(dbPath, {bond, bj, neeq, shortCode}));
        StockSqlMng().openDatabase();
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }
    void init()
    {
        // Loaded before the wizard is built; this also brings the stock table back in line with
        // the file after a case that changed rows.
        StockSqlMng().loadStocks();
        wizard = std::make_unique<KeyWizard>();
    }
    void cleanup() { wizard.reset(); }

    void dotListsTheFourDotCommandsInRed()
    {
        type(QStringLiteral("."));
        QCOMPARE(codesOf(wizard->matchedEntries()), (QStringList{".", "..", ".0", ".3"}));
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(wizard->matchedEntries().at(r).label, QStringLiteral("快捷键"));
            QCOMPARE(wizard->itemModel()->item(r)->foreground().color(), QColor(Qt::red));
        }
        QCOMPARE(wizard->itemModel()->item(1)->text(), QStringLiteral("..\t  盘中更新\t    快捷键"));
        QCOMPARE(wizard->listView()->currentIndex().row(), 0);

        QSignalSpy chosen(wizard.get(), &KeyWizard::showSearch);
        wizard->chooseRow(wizard->itemModel()->index(1, 0));
        QCOMPARE(chosen.count(), 1);
        // A command is reported by its own text in the first argument, with the other three empty;
        // a stock sends 个股 there, followed by its code, name and label.
        QCOMPARE(chosen.at(0), (QVariantList{"盘中更新", "", "", ""}));
    }

    void oneListsMinuteWeekMonthThenStocks()
    {
        type(QStringLiteral("1"));
        // Codes match from their first character: 830001 is in the table and holds a 1, yet is not
        // expected here.
        QCOMPARE(codesOf(wizard->matchedEntries()), (QStringList{"1", "10", "11", "123456"}));
        QCOMPARE(wizard->matchedEntries().at(1).key, QStringLiteral("周线图"));
    }

    void indexFoundByItsAbbreviationInAnyCase()
    {
        for (const QString &text : {QStringLiteral("szzs"), QStringLiteral("SZZS")}) {
            type(text);
            QCOMPARE(codesOf(wizard->matchedEntries()), QStringList{"999999"});
        }
        QSignalSpy chosen(wizard.get(), &KeyWizard::showSearch);
        wizard->show();
        QTest::keyClick(wizard->lineEdit(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0), (QVariantList{"个股", "999999", "上证指数", "上海指数"}));
        QCOMPARE(wizard->chosenCode(), QStringLiteral("999999"));
        // The line edit is cleared; the wizard stays until its owner hides it.
        QVERIFY(wizard->lineEdit()->text().isEmpty());
        QVERIFY(wizard->isVisible());
    }

    void shortcutKeyListsEveryCommand()
    {
        // 快 is the first character of 快捷键, the label of the shortcut rows, so labels are searched
        // too.
        type(QStringLiteral("快"));
        QCOMPARE(wizard->matchedEntries().size(), 12);
        QCOMPARE(wizard->matchedEntries().last().name, QStringLiteral("月线图"));
    }

    void stockChoiceAndPinyin()
    {
        type(QStringLiteral("pfy"));
        QCOMPARE(codesOf(wizard->matchedEntries()), QStringList{"600000"});
        QSignalSpy chosen(wizard.get(), &KeyWizard::showSearch);
        wizard->chooseRow(wizard->itemModel()->index(0, 0));
        QCOMPARE(chosen.at(0), (QVariantList{"个股", "600000", "浦发银行", "上证A股"}));
        // Rows out of range report nothing.
        wizard->chooseRow(QModelIndex());
        QCOMPARE(chosen.count(), 1);
    }

    void boardLabels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("688 科创板") << "688001" << "科创板";
        QTest::newRow("600 上证A股") << "600000" << "上证A股";
        QTest::newRow("000 深证A股") << "000001" << "深证A股";
        QTest::newRow("300 创业板") << "300750" << "创业板";
        QTest::newRow("8 no label") << "830001" << "";
        QTest::newRow("4 no label") << "430001" << "";
    }
    void boardLabels()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        type(code);
        const int r = row(code);
        QVERIFY(r >= 0);
        QCOMPARE(wizard->matchedEntries().at(r).label, label);
    }

    void emptyTextListsEverythingButShortCodes()
    {
        // A new wizard's line edit is already empty, so setting an empty text alone would be no
        // change and emit no signal; the x makes the clearing a real change.
        type(QStringLiteral("x"));
        type(QString());
        const QStringList codes = codesOf(wizard->matchedEntries());
        // 19 entries that are not stocks come on top of the stock list, so the expected number
        // follows the fixture's size.
        QCOMPARE(codes.size(), 19 + wizard->stockEntryList().size());
        QCOMPARE(codes.first(), QStringLiteral("."));
        QVERIFY(codes.contains(QStringLiteral("300011")));
        QVERIFY(!codes.contains(QStringLiteral("60001")));
        QCOMPARE(wizard->listView()->currentIndex().row(), 0);
        QCOMPARE(wizard->itemModel()->rowCount(), codes.size());
    }

    void upAndDownStopAtTheEnds()
    {
        type(QStringLiteral("."));
        QListView *list = wizard->listView();
        QTest::keyClick(wizard.get(), Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 0);
        // Four rows match, at 0 to 3: five presses from row 0 would end at 5 if the selection did
        // not stop at 3.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(wizard.get(), Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 3);
        QTest::keyClick(wizard.get(), Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 2);
        // Other keys that reach the wizard change nothing.
        QTest::keyClick(wizard.get(), Qt::Key_A);
        QCOMPARE(list->currentIndex().row(), 2);
        QCOMPARE(wizard->lineEdit()->text(), QStringLiteral("."));
    }

    void reloadDuringSearchLeavesNoStaleRow()
    {
        type(QStringLiteral("6000"));
        QVERIFY(codesOf(wizard->matchedEntries()).contains(QStringLiteral("600008")));
        QVERIFY(StockDbFixture::exec(dbPath, QStringLiteral("delete from stockinfo where id=8")));
        QVERIFY(StockDbFixture::exec(dbPath, QStringLiteral("update stockinfo set name='浦发新名' where id=1")));
        StockSqlMng().loadStocks();
        // The text is not set again after the reload: the list has to follow the table by itself,
        // with the search text kept.
        QCOMPARE(wizard->lineEdit()->text(), QStringLiteral("6000"));
        const QVector<KeyWizardEntry> &rows = wizard->matchedEntries();
        QVERIFY(!codesOf(rows).contains(QStringLiteral("600008")));
        QCOMPARE(rows.at(row(QStringLiteral("600000"))).name, QStringLiteral("浦发新名"));
        QCOMPARE(wizard->itemModel()->rowCount(), rows.size());
        // Put the file back for the other cases.
        StockDbFixture::Row again = StockDbFixture::defaultRows().at(7);
        // The list counts from 0, so id 8 is expected at position 7; the check stops the case
        // before a wrong row is written back.
        QCOMPARE(again.id, 8);
        QVERIFY(StockDbFixture::addRows(dbPath, {again}));
        QVERIFY(StockDbFixture::exec(dbPath, QStringLiteral("update stockinfo set name='浦发银行' where id=1")));
    }
};

KELVANE_TEST(KeyWizardTest)

#include "tst_keywizard.moc"

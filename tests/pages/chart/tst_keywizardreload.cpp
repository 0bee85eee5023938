#include "testmain.h"

#include "keywizard.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"

#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The key wizard's choice names the order box's stock: Return takes the row
// the user highlighted, also after a reload of the stock table rebuilt the
// list under it.
class KeyWizardReloadTest : public QObject
{
    Q_OBJECT

    QString dbPath;
    std::unique_ptr<KeyWizard> wizard;

private slots:
    void init()
    {
        StockSqlMng::closeDatabase();
        dbPath = StockDbFixture::create(TestSupport::programDir());
        QVERIFY(!dbPath.isEmpty());
        StockSqlMng().openDatabase();
        StockSqlMng().loadStocks();
        wizard = std::make_unique<KeyWizard>();
        wizard->show();
        // "6000": 600000 then 600008; Down highlights 600008.
        wizard->lineEdit()->setText(QStringLiteral("6000"));
        QTest::keyClick(wizard.get(), Qt::Key_Down);
        QCOMPARE(wizard->matchedEntries().at(wizard->listView()->currentIndex().row()).code, QStringLiteral("600008"));
    }
    void cleanup()
    {
        wizard.reset();
        StockSqlMng::closeDatabase();
    }

    void returnTakesTheHighlightedRow_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("a reload of the stock table meanwhile") << true;
        QTest::newRow("control: no reload") << false;
    }
    void returnTakesTheHighlightedRow()
    {
        QFETCH(bool, reload);
        if (reload) {
            // A stock ahead of it renamed, the list rebuilt.
            QVERIFY(StockDbFixture::exec(dbPath, QStringLiteral("update stockinfo set name='浦发新名' where id=1")));
            StockSqlMng().loadStocks();
        }
        QSignalSpy chosen(wizard.get(), &KeyWizard::showSearch);
        QTest::keyClick(wizard->lineEdit(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(1).toString(), QStringLiteral("600008"));
    }

    // The highlighted stock left the table: Return chooses nothing until
    // the user highlights a row again.
    void aRowThatLeftIsNoChoice()
    {
        QVERIFY(StockDbFixture::exec(dbPath, QStringLiteral("delete from stockinfo where id=8")));
        StockSqlMng().loadStocks();
        QSignalSpy chosen(wizard.get(), &KeyWizard::showSearch);
        QTest::keyClick(wizard->lineEdit(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        QTest::keyClick(wizard.get(), Qt::Key_Down);
        QTest::keyClick(wizard->lineEdit(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(1).toString(), QStringLiteral("600000"));
    }
};

KELVANE_TEST(KeyWizardReloadTest)
#include "tst_keywizardreload.moc"

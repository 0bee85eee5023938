#include "testmain.h"

#include "chartstockheader.h"
#include "fileusewatch.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// A stock's name comes from the data: the header shows it as the words it
// is, and opens nothing it names.
class StockNameLabelTest : public QObject
{
    Q_OBJECT
private slots:
    void headerShowsTheNameAsText_data()
    {
        QTest::addColumn<QString>("name"); // %1: a folder with secret.png, the working folder
        QTest::newRow("image by file address") << "浦发<img src=\"file://%1/secret.png\">";
        QTest::newRow("image by relative name") << "<b>浦发</b><img src=\"secret.png\">";
        QTest::newRow("table background by file address")
            << "<table background=\"file://%1/secret.png\"><tr><td>浦发</td></tr></table>";
    }
    void headerShowsTheNameAsText()
    {
        QFETCH(QString, name);
        OutsideHtml::Scene scene;
        QVERIFY(scene.isValid());
        name = scene.placed(name);

        ChartStockHeader header(false);
        StockHeaderTexts texts;
        texts.update = true;
        texts.code = QStringLiteral("600000");
        texts.name = name;
        texts.price = QStringLiteral("10.50");
        header.showTexts(texts);
        header.show();
        header.grab();
        QTest::qWait(20); // nothing is loaded later either
        QCOMPARE(scene.used(), QStringList());
        QCOMPARE(header.nameLabel()->text(), name);
        QCOMPARE(header.nameLabel()->textFormat(), Qt::PlainText);
    }
};
KELVANE_TEST(StockNameLabelTest)

#include "tst_stocknamelabels.moc"

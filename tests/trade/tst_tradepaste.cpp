#include "testmain.h"

#include "fileusewatch.h"
#include "pasteprobe.h"
#include "tradedialog.h"

#include <QTextEdit>

// 买入原因 of the order dialog keeps plain text: a copy from a web page
// pasted into it gives its words and opens nothing its HTML names.
class TradeReasonPasteTest : public QObject
{
    Q_OBJECT
private slots:
    void pageCopyGivesWordsAndReadsNothing()
    {
        OutsideHtml::Scene scene;
        QVERIFY(scene.isValid());
        TradeDialog dialog;
        dialog.show();
        auto *reason = dialog.findChild<QTextEdit *>();
        QVERIFY(reason);
        const PasteProbe::Result result = PasteProbe::paste(reason, scene);
        QVERIFY2(result.used.isEmpty(), qPrintable(QStringLiteral("read: ") + result.used.join(QLatin1Char(' '))));
        QCOMPARE(result.text, PasteProbe::copiedWords());
    }
};

KELVANE_TEST(TradeReasonPasteTest)
#include "tst_tradepaste.moc"

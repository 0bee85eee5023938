/*
 * Checks that the text boxes of three stock dialogs take a pasted web page as bare words and read
 * none of the resources it refers to. A data row names a box by its object name, and the test
 * opens the dialog that holds that box. The tree's onDialog hook then pastes the scene and rejects
 * the dialog, and the checks run on what the hook left behind.
 */
#include "favfixture.h"
#include "globals.h"
#include "fileusewatch.h"
#include "pasteprobe.h"
#include "scriptedprompts.h"
#include "testmain.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace FavFixture;

// The tactic-pool dialogs' text boxes store plain text: a copy from a web
// page pasted into one gives its words and opens nothing its HTML names.
class PoolBoxPasteTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(freshStores(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池"))))));
        QVERIFY(addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-05-06"),
                           QStringLiteral("2024-05-06"), {}, {}, 1, {}}) > 0);
    }

    void pageCopyGivesWordsAndReadsNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("添加股票's note") << "noteEdit";
        QTest::newRow("导入外部战法数据's box") << "excelPasteBox";
        // A QPlainTextEdit takes the text of a copy only.
        QTest::newRow("control: 交易记录 of the edit-stock dialog") << "editStockTrades";
    }
    void pageCopyGivesWordsAndReadsNothing()
    {
        QFETCH(QString, box);
        OutsideHtml::Scene scene;
        QVERIFY(scene.isValid());
        ScriptedPrompts prompts;
        FavHost host;
        PasteProbe::Result result;
        bool opened = false;
        host.tree->onDialog = [&](QDialog *dialog) {
            dialog->show();
            // The two edit classes are unrelated in Qt, so a name is matched by one branch at
            // most. When neither finds its box, opened stays false and the test stops there
            // instead of judging an unfilled result.
            if (auto *edit = dialog->findChild<QTextEdit *>(box)) {
                opened = true;
                result = PasteProbe::paste(edit, scene);
            } else if (auto *plain = dialog->findChild<QPlainTextEdit *>(box)) {
                opened = true;
                result = PasteProbe::paste(plain, scene);
            }
            return int(QDialog::Rejected);
        };
        if (box == QLatin1String("noteEdit")) {
            host.tree->showAddStockDialog();
        } else if (box == QLatin1String("excelPasteBox")) {
            // The import is called without arguments, so the flag and the global pool item have to
            // be set before it.
            host.tree->poolPickedInTree = true;
            tacticPoolItem = find(host.tree, QStringLiteral("池"));
            host.tree->importExcelPaste();
        } else {
            host.tree->showEditStockDialog(find(host.tree, QStringLiteral("2024-05-06 浦发银行")));
        }
        QVERIFY(opened);
        QVERIFY2(result.used.isEmpty(), qPrintable(QStringLiteral("read: ") + result.used.join(QLatin1Char(' '))));
        QCOMPARE(result.text, PasteProbe::copiedWords());
    }
};

KELVANE_TEST(PoolBoxPasteTest)
#include "tst_poolpaste.moc"

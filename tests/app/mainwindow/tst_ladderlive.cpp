#include "testmain.h"

#include "globals.h"
#include "ladderrows.h"
#include "modellist.h"
#include "modelmodel.h"
#include "modelviewmodel.h"
#include "stocktable.h"
#include "threadread.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// The ladder's live road: a model picked in a combo is asked of the
// scanner, which fills the slot and answers with updatemodelwin.
class LadderLiveTest : public QObject
{
    Q_OBJECT
private slots:
    void comboToScannerAndBack()
    {
        replaceStockTable({ladderStock("600001", 2.f, 1), ladderStock("600002", 7.f, 2),
                           ladderStock("688001", 9.f, 3), ladderStock("600003", 4.f, 4)},
                          5);
        ModelGroup group;
        group.window = 2;
        for (const char *name : {"龙头", "备标池", "未知"}) {
            ModelEntry e;
            e.name = QString::fromUtf8(name);
            group.entries.push_back(e);
        }
        modelList = {group};
        starMarketEnabled = 0;

        ThreadRead scanner;
        scanner.modelMap.insert(QStringLiteral("龙头"), {1, 3, 2, 99}); // ids; 99: not in the table
        scanner.modelMap.insert(QStringLiteral("备标池"), {1, 4, 2});
        ModelViewModel ladder;
        connect(&ladder, &ModelViewModel::reqmodelbuffer, &scanner, &ThreadRead::reqmodelbuffer);
        connect(&scanner, &ThreadRead::updatemodelwin, &ladder, &ModelViewModel::updatemodelwin);
        ladder.shownDate = currentDataDate.value();
        ladder.restoreSelectedModels();

        // A model: sorted for the board, STAR stocks left out.
        QCOMPARE(rowNames(ladder.models[1]), QStringList({"股600002", "股600001"}));
        QCOMPARE(ladder.countLabels[1]->text(), QStringLiteral("上次选出：2个"));
        // The reserve pool keeps its order; an unknown model is empty.
        ladder.modelCombos[1]->setCurrentIndex(1);
        QCOMPARE(rowNames(ladder.models[1]), QStringList({"股600001", "股600003", "股600002"}));
        ladder.modelCombos[1]->setCurrentIndex(2);
        QCOMPARE(ladder.models[1]->rowCount(), 0);
        QCOMPARE(ladder.countLabels[1]->text(), QStringLiteral("上次选出：0个"));
        modelList.clear();
        replaceStockTable({}, 0);
    }
};

KELVANE_TEST(LadderLiveTest)
#include "tst_ladderlive.moc"

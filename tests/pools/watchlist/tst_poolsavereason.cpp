#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidepopup.h"
#include "diskfull.h"
#include "dragpayloads.h"
#include "scriptedprompts.h"

#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

using namespace WatchlistTest;

namespace {

const QString pool = QStringLiteral("qrfav_短线");

} // namespace

// A pool save that fails under a user's action says why, and the pool file
// keeps what it held.
class PoolSaveReasonTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetWatchlist(); }
    void cleanup() { Clock::pin(QDateTime()); }

    void theUserSeesWhyAPoolSaveFailed_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        const struct
        {
            const char *action;
            const char *message;
        } actions[] = {
            {"panel add", "添加失败，可能是代码无效或已存在"},
            {"panel delete", "移除股票失败"},
            {"panel block import", "导入失败，写入股票池时出错"},
            {"panel tactic pool drop", "导入失败，自选池短线写入异常。"},
            {"pop-up add", "添加失败，可能是代码无效或已存在"},
            {"pop-up stock drop", "添加失败，可能是代码无效或已存在"},
        };
        for (const auto &a : actions) {
            QTest::addRow("%s, size limit", a.action)
                << int(TestSupport::DiskFull::SizeLimit) << QString::fromUtf8(a.action) << QString::fromUtf8(a.message);
            QTest::addRow("%s, full tmpfs", a.action)
                << int(TestSupport::DiskFull::Tmpfs) << QString::fromUtf8(a.action) << QString::fromUtf8(a.message);
        }
    }
    void theUserSeesWhyAPoolSaveFailed()
    {
        QFETCH(int, how);
        QFETCH(QString, action);
        QFETCH(QString, message);
        const QStringList held = codeRange(3);
        std::vector<Stock> records;
        for (const QString &code : held + QStringList{"600519", "000001"}) {
            Stock s;
            s.id = int(records.size()) + 1;
            s.code = code;
            s.name = QStringLiteral("股") + code;
            s.price = s.currentPrice = 10;
            records.push_back(std::move(s));
        }
        const size_t nextId = records.size() + 1;
        replaceStockTable(std::move(records), nextId);
        QByteArray old;
        for (const QString &code : held)
            old += tdxBlockLine(code).toUtf8() + '\n';
        QTemporaryDir source;
        QFile blk(source.filePath("a.blk"));
        QVERIFY(blk.open(QIODevice::WriteOnly));
        blk.write("1600519\n0000001\n");
        blk.close();

        ScriptedPrompts prompts;
        std::unique_ptr<GlobalFavoritePanel> panel;
        std::unique_ptr<ActiveFavoriteSidePopup> popup;
        const auto prepare = [&] {
            if (action.startsWith(QLatin1String("panel"))) {
                panel = shownPanel(10);
            } else {
                popup = std::make_unique<ActiveFavoriteSidePopup>();
                popup->resize(420, 30 + 23 * 5 + 28);
                popup->show();
                QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
                popup->setPool(pool, QStringLiteral("短线"));
            }
        };
        const auto act = [&]() -> bool {
            if (!panel && !popup)
                return false; // not shown: the check below says so
            if (action == QLatin1String("panel add"))
                return panel->addCodeToPool(0, QStringLiteral("600519"));
            if (action == QLatin1String("panel delete"))
                return panel->removeStock(0, QStringLiteral("600001"));
            if (action == QLatin1String("panel block import")) {
                prompts.queuePaths({blk.fileName()});
                panel->importIntoActivePool(false);
                return prompts.calls(ScriptedPrompts::MessageCall).isEmpty();
            }
            if (action == QLatin1String("panel tactic pool drop")) {
                const QJsonObject o{{"name", QStringLiteral("打板")},
                                    {"codes", QJsonArray{QStringLiteral("600519")}}};
                QMimeData mime;
                mime.setData(QString::fromLatin1(TacticsPoolMimeType), QJsonDocument(o).toJson(QJsonDocument::Compact));
                dropOn(tableOf(*panel, 0)->viewport(), &mime);
                return prompts.calls(ScriptedPrompts::MessageCall).isEmpty();
            }
            if (action == QLatin1String("pop-up add"))
                return popup->addStock(QStringLiteral("600519"));
            QMimeData mime;
            mime.setData(QString::fromLatin1(FavStockMimeType), favStockPayload(QStringLiteral("600519"), {}, {}));
            return dropOn(popup->table()->viewport(), &mime) && loadPoolFile(pool, 0).contains("600519");
        };
        const auto r =
            TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how), poolFilePath(pool), old, act, prepare);
        if (r.skipped)
            QSKIP("no tmpfs can be mounted here");
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
        QVERIFY(panel || popup);

        const QList<ScriptedPrompts::Call> shown = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(shown.size(), 1);
        const QString reason = how == int(TestSupport::DiskFull::SizeLimit) ? QStringLiteral("File too large")
                                                                            : QStringLiteral("No space left on device");
        QCOMPARE(shown.first().text, message + QStringLiteral("\n错误信息：") + reason);
    }
};

KELVANE_TEST(PoolSaveReasonTest)

#include "tst_poolsavereason.moc"

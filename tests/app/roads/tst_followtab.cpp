/*
 * Writes a made-up share cache to disk, builds the main window without logging in, opens the 研习库
 * tab and saves one picture of its panel per skin. The cache has to be there before the window is
 * built, as the tree is filled from it. The tree is opened and its selection set once, before the
 * skins change, so the three pictures differ in colours alone. Besides the pictures, the number of
 * shares and the colour of a folder item are checked.
 */
#include "testmain.h"

#include "globals.h"
#include "histroypage.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "skinsheet.h"

#include <QAbstractButton>
#include <QBrush>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// The 研习库 tab in the main window, for a person to look at in each skin
// (run under Xvfb with KELVANE_SCREENSHOT_DIR set).
class FollowTabShotsTest : public QObject
{
    Q_OBJECT

private slots:
    void screenshotsOfTheThreeSkins()
    {
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR is not set");
        // The names hold Chinese text, so they are read as UTF-8; codes and dates are plain ASCII.
        auto stock = [](const char *code, const char *name, const char *date) {
            return QJsonObject{{"node_type", "stock"}, {"code", code}, {"name", QString::fromUtf8(name)},
                               {"date", date}};
        };
        auto folder = [](const char *name, const QJsonArray &children) {
            return QJsonObject{{"node_type", "folder"}, {"name", QString::fromUtf8(name)}, {"children", children}};
        };
        // Covers the shapes a tree can take: a folder within a folder, a stock with an empty name
        // and a folder with no children.
        const QJsonArray top{folder("首板打板", {stock("600519", "贵州茅台", "2024-01-10"),
                                                  folder("一进二", {stock("300750", "宁德时代", "2024-01-11"),
                                                                    stock("002594", "", "2024-01-12")})}),
                             folder("低吸", {stock("601318", "中国平安", "2024-02-01")}), folder("空文件夹", {})};
        const QJsonObject pool{{"schema_version", 1}, {"root", QJsonObject{{"node_type", "folder"}, {"children", top}}}};
        auto share = [](const char *id, const char *owner, const char *title) {
            return QJsonObject{{"share_id", id}, {"owner_username", owner}, {"title", QString::fromUtf8(title)},
                               {"summary", ""}};
        };
        // Three shares but only two pools: s2 is left without one.
        const QJsonObject cache{{"items", QJsonArray{share("s1", "alice", "龙头战法"), share("s2", "bob", "情绪周期"),
                                                     share("s3", "carol", "趋势低吸")}},
                                {"pools", QJsonObject{{"s1", pool}, {"s3", pool}}}};
        // Opening a file for writing does not create its folder, so that is made first.
        QDir().mkpath(dataFilePath(QString()));
        QFile file(dataFilePath(QStringLiteral("follow_cache.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(cache).toJson(QJsonDocument::Compact));
        // Closing writes out what is still buffered, before the window is built.
        file.close();

        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        auto *room = w.findChild<HistroyPage *>();
        w.resize(1600, 900);
        w.show();
        w.findChild<QTabWidget *>()->setCurrentWidget(room);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (QAbstractButton *tab : room->findChildren<QAbstractButton *>()) {
            if (tab->text() == QStringLiteral("研习库"))
                tab->click();
        }
        auto *tree = room->findChild<QTreeWidget *>(QStringLiteral("followTree"));
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItemCount(), 3);
        // Expanding bob's share would ask the web API for its pool.
        for (int i : {0, 2}) {
            QTreeWidgetItem *top = tree->topLevelItem(i);
            top->setExpanded(true);
            // Folders open under the first share and stay closed under the third, so one picture
            // shows both states.
            for (int c = 0; c < top->childCount(); ++c)
                top->child(c)->setExpanded(i == 0);
        }
        // One level deeper than the loop reaches: the inner folder is the second child, after the
        // stock 600519.
        tree->topLevelItem(0)->child(0)->child(1)->setExpanded(true);
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        const char *const names[] = {"light", "dark", "gray"};
        for (int skin = 0; skin < 3; ++skin) {
            applySkinColors(skin);
            w.changeskin(skinStyleSheetPath(skin));
            room->applyStoneRoomTheme();
            // The items follow the new skin by themselves.
            const auto folder = [tree] { return tree->topLevelItem(0)->child(0)->data(0, Qt::ForegroundRole); };
            // In the light skin the item has no colour of its own and the role is empty; in the
            // other two it is a set blue.
            if (skin == 0)
                QTRY_VERIFY(!folder().isValid());
            else
                QTRY_COMPARE(folder().value<QBrush>().color(), QColor(0x3e, 0xa6, 0xff));
            QWidget *panel = tree->parentWidget()->parentWidget()->parentWidget();
            // Saving creates no folder: the one named in the variable must exist, or the test
            // fails here. Skin 0 gives 74-follow-light.png.
            QVERIFY(panel->grab().save(
                QDir(shots).filePath(QStringLiteral("74-follow-%1.png").arg(QLatin1String(names[skin])))));
        }
        // The loop ends on gray, so the colours are set to dark (1) for whatever runs next in this
        // process.
        applySkinColors(1);
    }
};

KELVANE_TEST(FollowTabShotsTest)
#include "tst_followtab.moc"

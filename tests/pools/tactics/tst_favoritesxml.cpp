#include "clock.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "testmain.h"

#include <QDir>
#include <QDomDocument>
#include <QMenu>
#include <QTest>

using namespace FavFixture;

namespace {

// Every element of the file as "tag attr=value …" lines, attributes sorted,
// in document order with the depth as indentation.
QStringList describe(const QByteArray &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return {QStringLiteral("unparsable")};
    QStringList lines;
    std::function<void(const QDomElement &, int)> walk = [&](const QDomElement &e, int depth) {
        QStringList attrs;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            attrs << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
        attrs.sort();
        lines << QString(depth, QLatin1Char(' ')) + e.tagName() + QLatin1Char(' ') + attrs.join(QLatin1Char(' '));
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            walk(c, depth + 1);
    };
    walk(doc.documentElement(), 0);
    return lines;
}

} // namespace

class FavoritesXmlTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QFile::remove(treeFile());
        QFile::remove(storeFile());
        for (const QString &bad : QDir(TestSupport::programDir() + QStringLiteral("/data"))
                                      .entryList({QStringLiteral("fav.xml.bad-*")}))
            QFile::remove(TestSupport::programDir() + QStringLiteral("/data/") + bad);
        tacticPoolItem = nullptr;
    }
    void cleanup()
    {
        closeFavDatabase();
        Clock::pin(QDateTime());
    }

    // What is read is written back unchanged: a description of several lines
    // with markup characters, share data, marks, expansion, check flags.
    void roundTrip()
    {
        const QVariantMap sharedAttrs = {
            {QStringLiteral("Shared"), 1},
            {QStringLiteral("ShareId"), QStringLiteral("abc")},
            {QStringLiteral("ShareTitle"), QStringLiteral("标题 <1>")},
            {QStringLiteral("ShareSummary"), QStringLiteral("摘要 & \"引号\"")},
            {QStringLiteral("MarkColor"), QStringLiteral("red")},
            {QStringLiteral("Desc"), QStringLiteral("第一行\n第二行\r\n\t第三行 <a href=\"x\">&amp;</a>")},
            {QStringLiteral("Num"), 7},
        };
        const QByteArray file = treeXml(
            pool(0, QStringLiteral("根策略池"),
                 pool(1, QStringLiteral("子策略池"), QByteArray(),
                      {{QStringLiteral("Expand"), 1}, {QStringLiteral("Check"), 0}}) +
                     pool(5, QStringLiteral("共享池"), pool(6, QStringLiteral("深层")), sharedAttrs)) +
            pool(2, QStringLiteral("第二根"), QByteArray(), {{QStringLiteral("MarkColor"), QStringLiteral("blue")}}));
        writeTreeFile(file);
        openStore();
        FavHost host;
        auto *shared = find(host.tree, QStringLiteral("共享池"));
        QVERIFY(shared);
        QCOMPARE(shared->desc, QStringLiteral("第一行\n第二行\r\n\t第三行 <a href=\"x\">&amp;</a>"));
        QVERIFY(shared->data(0, SharedRole).toBool());
        QVERIFY(!shared->data(0, ShareDirtyRole).toBool());
        QCOMPARE(shared->data(0, ShareSummaryRole).toString(), QStringLiteral("摘要 & \"引号\""));
        auto *sub = find(host.tree, QStringLiteral("子策略池"));
        QVERIFY(sub->expanded); // no children, the flag stays
        QVERIFY(sub->flags() & Qt::ItemIsUserCheckable);

        QFile::remove(treeFile());
        QVERIFY(host.tree->saveTree());
        const QByteArray written = readFile(treeFile());
        QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MyTrainLib>\n <Folder "));
        QVERIFY(written.contains("\n  <Folder ")); // one blank per level
        QCOMPARE(describe(written), describe(file));
    }

    // A file from elsewhere: no Type, no Check, no share data.
    void missingAttributes()
    {
        writeTreeFile(treeXml(
            "<Folder Name=\"根\" Id=\"0\">\n"
            "  <Folder Name=\"无类型有子\" Id=\"1\"><Folder Name=\"孙\" Id=\"2\" Type=\"0\"/></Folder>\n"
            "  <Folder Name=\"无类型\" Id=\"3\"/>\n"
            "  <Folder Name=\"共享无号\" Id=\"4\" Type=\"0\" Shared=\"1\" Id2=\"x\"/>\n"
            "  <Folder Name=\"坏号\" Id=\"x9\" Type=\"0\"/>\n"
            "</Folder>\n"));
        openStore();
        ScriptedPrompts prompts;
        FavHost host;
        auto *keeps = find(host.tree, QStringLiteral("无类型有子"));
        QVERIFY(!keeps->isStock);
        QCOMPARE(childTexts(keeps), QStringList({QStringLiteral("孙")}));
        auto *leaf = find(host.tree, QStringLiteral("无类型"));
        QVERIFY(leaf->isStock);
        auto *root = find(host.tree, QStringLiteral("根"));
        QCOMPARE(root->checkState(1), Qt::Checked);
        auto *shared = find(host.tree, QStringLiteral("共享无号"));
        QVERIFY(shared->data(0, SharedRole).toBool());
        QCOMPARE(shared->data(0, ShareIdRole).toString(), QString());
        // An Id that is no number reads as 0, the root's: two pools of one id
        // would share a table, so it gets the first id the file leaves free.
        QCOMPARE(find(host.tree, QStringLiteral("坏号"))->id, 5);
        QVERIFY(prompts.calls().isEmpty());

        QVERIFY(host.tree->saveTree());
        const QStringList lines = describe(readFile(treeFile()));
        QVERIFY(lines.at(1).contains(QStringLiteral("Check=1 ")));
        QVERIFY(lines.at(1).contains(QStringLiteral("Type=0")));
        QVERIFY(!lines.join('\n').contains(QStringLiteral("Name=无类型 ")));
        QVERIFY(lines.join('\n').contains(QStringLiteral("Name=孙")));
    }

    // Sub-pools read their stocks, root pools none; the first root pool
    // becomes current and the target of adds.
    void loadsStocksOfSubPools()
    {
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("子")))));
        openStore();
        addRow(0, {QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), {}, {}, {}, {}});
        addRow(1, {QStringLiteral("000001"), QStringLiteral("平安银行"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-07"), QStringLiteral("b|2024-05-06 09:31|10|100"), {}, {},
                   QStringLiteral("red")});
        FavHost host;
        auto *root = find(host.tree, QStringLiteral("根"));
        QCOMPARE(childTexts(root), QStringList({QStringLiteral("子")}));
        auto *leaf = find(host.tree, QStringLiteral("2024-05-07 平安银行"));
        QVERIFY(leaf);
        QCOMPARE(leaf->code, QStringLiteral("000001"));
        QCOMPARE(leaf->date, QStringLiteral("2024-05-07"));
        QCOMPARE(leaf->markColor, QStringLiteral("red"));
        QCOMPARE(leaf->toolTip(0), QStringLiteral(" 战法区间已存在交易点或观察点"));
        QCOMPARE(host.tree->currentItem(), root);
        QCOMPARE(tacticPoolItem, root);
    }

    // A file that does not parse is set aside and warned about once; the
    // empty tree is not written at exit, so nothing is lost.
    void brokenFileIsSetAside()
    {
        const QByteArray broken = "<?xml version=\"1.0\"?><MyTrainLib><Folder Name=\"半";
        writeTreeFile(broken);
        Clock::pin(QDateTime(QDate(2024, 5, 6), QTime(9, 30, 1)));
        openStore();
        ScriptedPrompts prompts;
        {
            FavHost host;
            QCOMPARE(host.tree->topLevelItemCount(), 0);
            QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
            QVERIFY(prompts.calls().first().text.contains(QStringLiteral("fav.xml.bad-20240506093001")));
        }
        const QString aside = treeFile() + QStringLiteral(".bad-20240506093001");
        QCOMPARE(readFile(aside), broken);
        QVERIFY(!QFile::exists(treeFile()));
        QCOMPARE(prompts.calls().size(), 1);

        // A second broken file in the same second gets a name of its own.
        writeTreeFile(broken);
        openStore();
        FavHost again;
        QVERIFY(QFile::exists(aside + QStringLiteral("-1")));
        QCOMPARE(readFile(aside), broken);
    }

    // A tree file nested past any real tree is set aside at start-up like
    // any file that does not read, never a crash: each row runs in a child
    // with a 1 MB stack, as a Windows program has. Behind each opening the
    // DOM reader takes but a stricter XML reader refuses, the depth is still
    // judged. The controls as deep as a pool may sit read whole, the plain
    // one is written back unchanged.
    void deepFileAtStartUp_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QByteArray>("from"); // replaced in the file by `to`, once
        QTest::addColumn<QByteArray>("to");
        const QByteArray header = "version=\"1.0\"";
        const QByteArray desc = "Desc=\"\"";
        const struct
        {
            const char *name;
            QByteArray from;
            QByteArray to;
        } openings[] = {
            {"an XML 1.1 header", header, "version=\"1.1\""},
            {"a control character in an attribute", desc, "Desc=\"a\x01z\""},
            {"an undeclared entity in a description", desc, "Desc=\"&nbsp;\""},
        };
        QTest::newRow("10000 levels") << 10000 << QByteArray() << QByteArray();
        QTest::newRow("one past the limit") << kMaxPoolDepth + 1 << QByteArray() << QByteArray();
        QTest::newRow("control at the limit") << kMaxPoolDepth << QByteArray() << QByteArray();
        for (const auto &o : openings) {
            QTest::addRow("10000 levels behind %s", o.name) << 10000 << o.from << o.to;
            QTest::addRow("control at the limit behind %s", o.name) << kMaxPoolDepth << o.from << o.to;
        }
    }
    void deepFileAtStartUp()
    {
        if (!inChildRun()) {
            const ChildRun run = runRowInChild(this, 1024);
            QVERIFY2(run.passed, run.output.constData());
            return;
        }
        QFETCH(int, depth);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray xml = chainXml(depth);
        if (!from.isEmpty()) {
            const int at = xml.indexOf(from);
            QVERIFY(at >= 0);
            xml.replace(at, from.size(), to);
        }
        writeTreeFile(xml);
        Clock::pin(QDateTime(QDate(2024, 5, 6), QTime(9, 30, 1)));
        openStore();
        ScriptedPrompts prompts;
        if (depth > kMaxPoolDepth) {
            {
                FavHost host;
                QCOMPARE(host.tree->topLevelItemCount(), 0);
                QCOMPARE(prompts.calls().size(), 1);
                QVERIFY(prompts.calls().first().text.contains(QStringLiteral("fav.xml.bad-20240506093001")));
            }
            QCOMPARE(readFile(treeFile() + QStringLiteral(".bad-20240506093001")), xml);
            QVERIFY(!QFile::exists(treeFile()));
            return;
        }
        {
            FavHost host;
            QVERIFY(prompts.calls().isEmpty());
            QTreeWidgetItem *bottom = host.tree->topLevelItem(0);
            int levels = 1;
            for (; bottom && bottom->childCount() > 0; bottom = bottom->child(0))
                ++levels;
            QCOMPARE(levels, depth);
            QCOMPARE(bottom->text(0), QStringLiteral("层%1").arg(depth));
        }
        QVERIFY(prompts.calls().isEmpty());
        if (from.isEmpty())
            QCOMPARE(describe(readFile(treeFile())), describe(xml));
    }

    // The deepest pool takes no sub-pool: the file would not read back.
    void noSubPoolPastTheLimit()
    {
        writeTreeFile(chainXml(kMaxPoolDepth));
        openStore();
        FavHost host;
        QTreeWidgetItem *bottom = host.tree->topLevelItem(0);
        while (bottom->childCount() > 0)
            bottom = bottom->child(0);
        ScriptedPrompts prompts;
        QVERIFY(!host.tree->addSubPoolItem(treeNode(bottom)));
        QCOMPARE(bottom->childCount(), 0);
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().text, QStringLiteral("策略池最多%1层，不能再新建子策略池").arg(kMaxPoolDepth));
        QVERIFY(host.tree->addSubPoolItem(treeNode(bottom->parent())));
        QCOMPARE(bottom->parent()->childCount(), 2);
        QCOMPARE(prompts.calls().size(), 1);

        // From the menu: refused, a shared pool above is not marked changed.
        QTreeWidgetItem *top = host.tree->topLevelItem(0);
        top->setData(0, SharedRole, true);
        top->setData(0, ShareDirtyRole, false);
        host.tree->setCurrentItem(bottom);
        QAction *newSub = nullptr;
        for (QAction *action : host.tree->contextMenu()->actions())
            if (action->text() == QStringLiteral("新建子策略池"))
                newSub = action;
        QVERIFY(newSub);
        host.tree->onTreeMenuClicked(newSub);
        QCOMPARE(bottom->childCount(), 0);
        QCOMPARE(prompts.calls().size(), 2);
        QVERIFY(!top->data(0, ShareDirtyRole).toBool());
    }

    // Texts XML cannot hold, as an imported tree file or the share server
    // may bring them: the file written stays readable at the next start and
    // shows a visible replacement where the bad character was.
    void namesXmlCannotHold_data()
    {
        QTest::addColumn<QString>("bad");
        QTest::newRow("U+FFFE") << QString(QChar(0xFFFE));
        QTest::newRow("U+FFFF") << QString(QChar(0xFFFF));
        QTest::newRow("control character") << QString(QChar(0x01));
        QTest::newRow("escape") << QString(QChar(0x1B));
        QTest::newRow("lone surrogate") << QString(QChar(0xD800));
    }
    void namesXmlCannotHold()
    {
        QFETCH(QString, bad);
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("子")))));
        openStore();
        const QString shown = QStringLiteral("名") + QChar(QChar::ReplacementCharacter) + QStringLiteral("字");
        {
            ScriptedPrompts prompts;
            FavHost host;
            auto *sub = find(host.tree, QStringLiteral("子"));
            sub->name = QStringLiteral("名") + bad + QStringLiteral("字");
            sub->desc = bad;
            sub->setData(0, SharedRole, true);
            sub->setData(0, ShareTitleRole, bad);
            sub->setData(0, ShareSummaryRole, QString(bad + bad));
            QVERIFY(host.tree->saveTree());
            QVERIFY(prompts.calls().isEmpty());
            // A name typed or pasted into the editor is cleaned at once.
            sub->setText(0, QStringLiteral("改") + bad);
            QCOMPARE(sub->text(0), QStringLiteral("改") + QChar(QChar::ReplacementCharacter));
            QCOMPARE(sub->name, sub->text(0));
            sub->name = QStringLiteral("名") + bad + QStringLiteral("字");
        }
        ScriptedPrompts prompts;
        FavHost again;
        QVERIFY2(prompts.calls().isEmpty(), "the file written is read back without complaint");
        QVERIFY(QDir(TestSupport::programDir() + QStringLiteral("/data")).entryList({"fav.xml.bad-*"}).isEmpty());
        auto *sub = find(again.tree, shown);
        QVERIFY(sub);
        QCOMPARE(sub->desc, QString(QChar(QChar::ReplacementCharacter)));
        QCOMPARE(sub->data(0, ShareSummaryRole).toString(), QString(2, QChar(QChar::ReplacementCharacter)));
    }

    void xmlSafeTextKeepsWhatXmlHolds()
    {
        const QString good = QStringLiteral("策略\t\n\r<&>\"") + QString::fromUcs4(U"\U0001F600") + QChar(0xFFFD);
        QCOMPARE(Favorites::xmlSafeText(good), good);
        QCOMPARE(Favorites::xmlSafeText(QString(QChar(0xDC00)) + QStringLiteral("a") + QChar(0x7F)),
                 QString(QChar(0xFFFD)) + QStringLiteral("a") + QChar(0x7F));
    }

    // A write that fails midway (a full disk) leaves the old file whole, and
    // the user hears of it, with the reason, every time.
    void failedWriteKeepsOldFile()
    {
        const QByteArray old = treeXml(pool(0, QStringLiteral("旧")));
        writeTreeFile(old);
        openStore();
        ScriptedPrompts prompts;
        FavHost host;
        find(host.tree, QStringLiteral("旧"))->name = QStringLiteral("新");
        host.tree->failWriteAfter = 20;
        QVERIFY(!host.tree->saveTree());
        QCOMPARE(readFile(treeFile()), old);
        QVERIFY(!host.tree->saveTree());
        QCOMPARE(readFile(treeFile()), old);
        const auto warnings = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(warnings.size(), 2);
        for (const auto &w : warnings) {
            QCOMPARE(w.title, QStringLiteral("保存失败"));
            QVERIFY2(w.text.contains(QStringLiteral("File too large")), qPrintable(w.text));
        }
        host.tree->failWriteAfter = -1;
        QVERIFY(host.tree->saveTree());
        QVERIFY(readFile(treeFile()).contains("Name=\"新\""));
    }
};

KELVANE_TEST(FavoritesXmlTest)
#include "tst_favoritesxml.moc"

// Pictures for a person to look at, written only when KELVANE_SCREENSHOT_DIR
// names a folder (run under Xvfb).

#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "skinsheets.h"
#include "testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace FavFixture;

namespace {

QString shotDir()
{
    return qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
}

void applySkinSheet(int skin)
{
    initSkinStyleSheets();
    static const char *const sheets[] = {":/uiQss_light.qss", ":/uiQss_dark.qss", ":/uiQss_gray.qss"};
    QFile file(QLatin1String(sheets[skin]));
    file.open(QIODevice::ReadOnly);
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    applySkinColors(skin);
}

} // namespace

class TacticScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (shotDir().isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR is not set");
        QFile::remove(treeFile());
        QFile::remove(storeFile());
    }
    void cleanup()
    {
        closeFavDatabase();
        qApp->setStyleSheet(QString());
        applySkinColors(1);
    }

    // The tree in each skin: marks, node icons (shared, changed, open,
    // closed, stocks), guides, triangles and the drop line.
    void treeInEachSkin()
    {
        const QVariantMap open = {{QStringLiteral("Expand"), 1}};
        QVariantMap shared = open;
        shared[QStringLiteral("Shared")] = 1;
        QVariantMap marked = open;
        marked[QStringLiteral("MarkColor")] = QStringLiteral("orange");
        writeTreeFile(treeXml(
            pool(0, QStringLiteral("短线龙头"),
                 pool(1, QStringLiteral("首板战法"), QByteArray(), marked) +
                     pool(2, QStringLiteral("分享的池"), pool(3, QStringLiteral("二板接力"), QByteArray(), open), shared) +
                     pool(4, QStringLiteral("收起的池"), pool(5, QStringLiteral("内层"))),
                 open) +
            pool(6, QStringLiteral("波段"))));
        openStore();
        const QStringList marks = {QString(), QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue"),
                                   QStringLiteral("purple")};
        for (int i = 0; i < marks.size(); ++i)
            addRow(1, {QStringLiteral("%1").arg(600000 + i), QStringLiteral("股票%1").arg(i),
                       QStringLiteral("2024-05-0%1").arg(i + 1), QStringLiteral("2024-05-0%1").arg(i + 1), {}, {},
                       {}, marks.at(i)});
        addRow(3, {QStringLiteral("300750"), QStringLiteral("宁德时代"), {}, {}, {}, {}, {}, QStringLiteral("cyan")});
        for (int skin : {0, 1, 2}) {
            applySkinSheet(skin);
            FavHost host;
            host.tree->refreshItemStyles();
            auto *low = find(host.tree, QStringLiteral("二板接力"));
            host.tree->markShareDirty(low); // 分享的池 shows it changed
            host.tree->setDropLine(host.tree->indexFromItem(find(host.tree, QStringLiteral("2024-05-03 股票2"))),
                                   true);
            host.widget()->show();
            QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
            static const char *const names[] = {"light", "dark", "gray"};
            QVERIFY(host.widget()->grab().save(
                QDir(shotDir()).filePath(QStringLiteral("46-tree-%1.png").arg(QLatin1String(names[skin])))));
        }
    }
};

KELVANE_TEST(TacticScreenshots)
#include "tst_screenshots.moc"

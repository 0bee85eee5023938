// Maintenance workflows of the main window: the two-task stock-information
// refresh, the market-code clean-up, the upgrade hand-off and the limit-up
// reasons file. GUI thread.

#include "mainwindow.h"

#include "globals.h"
#include "httpdownload.h"
#include "monitor.h"
#include "processlauncher.h"
#include "progresswindow.h"
#include "prompts.h"
#include "stockcode.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "webapistate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMap>
#include <QSet>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTextCodec>
#include <QUrl>
#include <QWriteLocker>
#include <QtDebug>

namespace {

// The ex-rights refill of the stock-information refresh always starts here,
// whatever the newest stored event.
const char *const adjustRefillStartDate = "2026-05-01";

const QString stockInfoTitle = QStringLiteral("更新股票基础信息");

// A code list that names fewer of the table's stocks than this share is
// taken for a broken one: renaming after it would drop most stocks.
const double minCodeListShare = 0.5;

// A real reasons file holds a few lines per stock, some megabytes in all.
// Past this it is not one: refused whole, before a text is changed.
constexpr qint64 maxReasonsFileBytes = 64LL * 1024 * 1024;

} // namespace

// ---------------------------------------------------------------------------
// Stock-information refresh

void MainWindow::startStockInfoRefreshWorkflow()
{
    if (stockInfoRunning) {
        Prompts::instance().information(this, stockInfoTitle, QStringLiteral("任务正在执行中，请稍候。"));
        return;
    }
    if (refuseWhileUpdating())
        return;
    stockInfoRunning = true;
    pinyinUpdated = pinyinTotal = pinyinSkipped = 0;
    xdxrInserted = xdxrUpdated = shareInserted = shareUpdated = 0;
    progressLabel->setText(QStringLiteral("任务1/2：正在更新股票名称与简码..."));
    processbox(stockInfoTitle);
    setProgress(5, QStringLiteral("任务1/2：正在请求股票列表"));
    emit startThreadTable(webKindShortCodes);
}

void MainWindow::onPinyinUpdateFinished(int updated, int total, int skipped)
{
    if (stockInfoRunning) {
        pinyinUpdated = updated;
        pinyinTotal = total;
        pinyinSkipped = skipped;
        setProgress(50, QStringLiteral("任务1/2：股票名称与简码更新完成"));
        startAdjustDataRefreshTask();
        return;
    }
    QString text = QStringLiteral("更新完成：%1/%2").arg(updated).arg(total);
    if (skipped > 0)
        text += QStringLiteral("\n跳过未收录代码：%1").arg(skipped);
    Prompts::instance().information(this, stockInfoTitle, text);
}

void MainWindow::startAdjustDataRefreshTask()
{
    if (deferWhileRequestWaits(QStringLiteral("adjustRefill"), [this] { startAdjustDataRefreshTask(); }))
        return;
    monitor->adjustStartDate = QLatin1String(adjustRefillStartDate);
    setProgress(55, QStringLiteral("任务2/2：正在重补权息与股本变化数据"));
    // Direct: the reply is handed to the database worker, which reports
    // rightsDataSaved. A request that failed hands nothing on, so nothing
    // would ever end the refresh: it ends here.
    bool fetched = false;
    const QMetaObject::Connection seen =
        connect(monitor, &Monitor::adjustDataFetched, this, [&fetched] { fetched = true; }, Qt::DirectConnection);
    monitor->getdatas(webKindAdjustData);
    disconnect(seen);
    if (!fetched && !shutDown)
        abortStockInfoRefresh(QStringLiteral("权息与股本数据获取失败，请稍后重试。"));
}

void MainWindow::abortStockInfoRefresh(const QString &text)
{
    if (!stockInfoRunning)
        return;
    stockInfoRunning = false;
    progressWindow->close();
    // The close gives up the requests: no box over a program that is going.
    if (shutDown || closeRequested)
        return;
    Prompts::instance().warning(this, stockInfoTitle, text);
}

void MainWindow::finishStockInfoRefreshWorkflow()
{
    setProgress(100, QStringLiteral("任务2/2：更新完成"));
    stockInfoRunning = false;
    progressWindow->close();
    QString text = QStringLiteral("股票名称更新：%1/%2").arg(pinyinUpdated).arg(pinyinTotal);
    if (pinyinSkipped > 0)
        text += QStringLiteral("\n跳过未收录代码：%1").arg(pinyinSkipped);
    text += QStringLiteral("\n权息新增：%1，覆盖更新：%2").arg(xdxrInserted).arg(xdxrUpdated);
    text += QStringLiteral("\n股本新增：%1，覆盖更新：%2").arg(shareInserted).arg(shareUpdated);
    Prompts::instance().information(this, stockInfoTitle, text);
}

// ---------------------------------------------------------------------------
// Market-code clean-up

void MainWindow::clearstock()
{
    // Another update running refuses this one now; a request of anything
    // else that waits only puts it off.
    if (refuseWhileUpdating())
        return;
    if (deferWhileRequestWaits(QStringLiteral("clearstock"), [this] { clearstock(); }))
        return;
    // The list and the names are the clean-up's until it ends.
    cleanUpRunning = true;
    const auto running = qScopeGuard([this] {
        cleanUpRunning = false;
        resumeDeferredActions();
    });
    // Renaming after a missing or cut list would drop every stock it lacks.
    // What counts is how many of the table's stocks it names, each once:
    // entries the renaming cannot match (another form of code, the same
    // code again) keep no stock.
    const bool listed = monitor->updateCodeListFiles();
    if (shutDown)
        return;
    QSet<QString> tableCodes;
    const bool tableRead = stockSqlMng->namedStockCodes(tableCodes);
    QSet<QString> named;
    for (const Stock &s : daySnapshotStocks) {
        if (tableCodes.contains(s.code))
            named.insert(s.code);
    }
    if (!listed || !tableRead || named.isEmpty() || named.size() < tableCodes.size() * minCodeListShare) {
        qDebug() << "Clean-up refused: the code list names" << named.size() << "of" << tableCodes.size()
                 << "stocks in" << daySnapshotStocks.size() << "entries";
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("市场代码列表获取失败或不完整，未做清理，请稍后重试！"));
        return;
    }
    processbox(QStringLiteral("正在更新市场代码..."));
    if (!stockSqlMng->rematchNames()) {
        progressWindow->close();
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("市场代码更新失败，未做清理！"));
        return;
    }
    // The in-memory table still has the old names: closing must not write
    // them back over the cleaned ones, a close inside the box below
    // included.
    saveStockTableOnClose = false;
    progressWindow->close();
    Prompts::instance().warning(this, QStringLiteral("完成清理"), QStringLiteral("请退出软件重启！"));
    close();
}

// ---------------------------------------------------------------------------
// Upgrade hand-off

void MainWindow::startUpgradeDownload()
{
    const QUrl url = QUrl::fromUserInput(upgradePackageUrl.trimmed());
    if (!HttpDownLoad::isAllowedUrl(url)) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("更新地址校验失败，已取消下载。"));
        return;
    }
    processbox(QStringLiteral("下载更新包..."));
    if (upgradeDownload)
        upgradeDownload->deleteLater();
    upgradeDownload = new HttpDownLoad;
    upgradeDownload->setParent(this);
    upgradeDownload->setProgressWidgets(progressLabel, progressBar);
    connect(upgradeDownload, &HttpDownLoad::downloadFinished, this, &MainWindow::onDownloadFinished);
    upgradeDownload->startDownload(url, appDirPath);
}

void MainWindow::onDownloadFinished(bool ok)
{
    progressWindow->close();
    Prompts &prompts = Prompts::instance();
    if (!ok) {
        prompts.warning(this, QStringLiteral("下载失败"), QStringLiteral("请检查网络或重试！"));
        return;
    }
    // Only our own upgrade program is started, never the package itself:
    // the package is its input, checked by that program.
    const QString name = ProcessLauncher::upgradeProgramName();
    const QString program = QDir::cleanPath(appDirPath + QLatin1Char('/') + name);
    if (!QFileInfo(program).isFile()) {
        prompts.warning(this, QStringLiteral("提示"),
                        QStringLiteral("升级程序不存在，请到软件目录中手动检查 %1。").arg(name));
        return;
    }
    if (!prompts.confirm(this, QStringLiteral("下载完成"), QStringLiteral("更新包已下载完成。\n是否现在启动升级程序？"))) {
        prompts.information(this, QStringLiteral("提示"), QStringLiteral("你可以稍后到软件目录中手动运行 %1。").arg(name));
        return;
    }
    if (!ProcessLauncher::instance().startDetached(program)) {
        prompts.warning(this, QStringLiteral("提示"),
                        QStringLiteral("升级程序启动失败，请到软件目录中手动运行 %1。").arg(name));
        return;
    }
    close();
}

// ---------------------------------------------------------------------------
// Limit-up reasons file

void MainWindow::loadreson(const QString &path)
{
    if (!path.contains(QLatin1String("extern_user"))) {
        Prompts::instance().warning(this, QStringLiteral("出错"),
                                    QStringLiteral("不是涨停原因文件，请装备好正确的自定义文件！"));
        return;
    }
    // The texts would be written under an update that reloads them.
    if (refuseWhileUpdating())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << "无法打开文件：" << path << file.errorString();
        return;
    }
    const auto refuse = [this](const QString &why) {
        Prompts::instance().warning(this, QStringLiteral("涨停原因更新"),
                                    QStringLiteral("%1，未加载，原有涨停原因不变。").arg(why));
    };
    const QString tooLarge = QStringLiteral("涨停原因文件超过%1MB").arg(maxReasonsFileBytes / (1024 * 1024));
    if (file.size() > maxReasonsFileBytes) {
        refuse(tooLarge);
        return;
    }
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QHash<QString, QMap<int, QString>> texts;
    qint64 readBytes = 0;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine(maxReasonsFileBytes + 1);
        // Counted as well: a file may grow while it is read.
        readBytes += raw.size();
        if (readBytes > maxReasonsFileBytes) {
            refuse(tooLarge);
            return;
        }
        const QString line = (gbk ? gbk->toUnicode(raw) : QString::fromLocal8Bit(raw)).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() != 5) {
            qDebug().noquote() << "无效行格式：" << line;
            continue;
        }
        const QString &text = parts.at(3);
        if (text == QStringLiteral("无"))
            continue;
        const QString code = StockCode::tableCode(parts.at(1));
        if (code.isEmpty()) {
            qDebug().noquote() << "无效代码：" << line;
            continue;
        }
        // 000001 is 上证指数 as "1|000001" and 平安银行 as "0|000001": a line
        // whose market digit names the other exchange is not this stock's.
        if (StockCode::namesOtherExchange(parts.at(0).trimmed() + code, 1)) {
            qDebug().noquote() << "另一市场的代码：" << line;
            continue;
        }
        texts[code][parts.at(2).toInt()] = text;
    }
    file.close();

    const std::vector<StockSqlMng::ConceptFields> before = StockSqlMng::conceptFieldsOfTable();
    {
        QWriteLocker lock(&stockTableLock);
        for (Stock *s : stockList) {
            if (!s)
                continue;
            const auto it = texts.constFind(s->code);
            if (it == texts.constEnd())
                continue;
            s->nvt2arrs = it->value(1);
            s->nvt3arrs = it->value(2);
            s->nvt1arrs = it->value(3);
        }
    }
    if (!stockSqlMng->saveConceptArrays(false)) {
        // Not stored is not loaded: the close would write them after all.
        StockSqlMng::putBackConceptFields(before);
        Prompts::instance().warning(this, QStringLiteral("涨停原因更新"),
                                    QStringLiteral("涨停原因写入数据库失败！原有涨停原因不变。"));
        return;
    }
    Prompts::instance().information(this, QStringLiteral("涨停原因更新"), QStringLiteral("涨停原因数据已从文件加载还原成功！"));
}

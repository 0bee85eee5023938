/*
 * Keeps the list of common drawing tools: loads it from settings, saves it, lets the user edit it
 * in a dialog, and separately asks before clearing a view's drawings. Lists pass through
 * sanitizeCommonDrawTools after loading and after editing, so ids unknown to the catalogue and
 * repeats drop out. Running the dialog changes only the caller's list; storing it takes a separate
 * call to saveCommonDrawTools.
 */
#include "commondrawtools.h"

#include "chartview.h"
#include "commondrawtoolconfigdialog.h"
#include "globals.h"
#include "kchartwidget.h"
#include "kchartwidget_menu.h"
#include "prompts.h"

#include <QDebug>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QVariant>

QList<int> defaultCommonDrawTools()
{
    return {1, 2, 4, 11};
}

// The first occurrence of an id fixes its place: with 99 not in the catalogue, 4, 99, 1, 4 becomes
// 4, 1.
QList<int> sanitizeCommonDrawTools(const QList<int> &ids)
{
    const QHash<int, DrawingToolInfo> index = drawToolIndex();
    QList<int> kept;
    QSet<int> seen;
    for (int id : ids) {
        if (index.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            kept.append(id);
        }
    }
    return kept;
}

QHash<int, DrawingToolInfo> drawToolIndex()
{
    QHash<int, DrawingToolInfo> index;
    for (const DrawingToolInfo &tool : drawingToolCatalog())
        index.insert(tool.id, tool);
    return index;
}

namespace {

// Writes the ids and answers whether the file took them.
bool writeCommonDrawTools(QSettings *settings, const QString &key, const QList<int> &ids, QString *error)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (int id : ids)
        texts.append(QString::number(id));
    // setValue alone does not show that the file was written; the result comes from syncSettings.
    settings->setValue(key, texts);
    return syncSettings(settings, error);
}

} // namespace

QList<int> loadCommonDrawTools(QSettings *settings, const QString &key)
{
    if (!settings)
        return defaultCommonDrawTools();
    QList<int> ids;
    const QStringList texts = settings->value(key).toStringList();
    for (const QString &text : texts) {
        bool ok = false;
        const int id = text.trimmed().toInt(&ok);
        // An entry that is not a number is skipped, and the others still load.
        if (ok)
            ids.append(id);
    }
    ids = sanitizeCommonDrawTools(ids);
    // An empty list under an existing key stays empty, so a user who removed every tool does not
    // get the defaults back. Only a missing key brings them in.
    if (ids.isEmpty() && !settings->contains(key)) {
        ids = defaultCommonDrawTools();
        // Not the user's choice: the default is written again at the next
        // start when this write does not land.
        QString error;
        if (!writeCommonDrawTools(settings, key, ids, &error))
            qWarning().noquote() << QStringLiteral("常用绘图工具的默认列表未能写入：") + error;
    }
    return ids;
}

bool saveCommonDrawTools(QSettings *settings, const QString &key, const QList<int> &ids, QWidget *parent)
{
    if (!settings)
        return false;
    QString error;
    if (writeCommonDrawTools(settings, key, ids, &error))
        return true;
    Prompts::instance().warning(parent, QStringLiteral("提示"), QStringLiteral("常用绘图工具未能保存：") + error);
    return false;
}

bool runCommonDrawToolDialog(QWidget *parent, QList<int> &tools)
{
    CommonDrawToolConfigDialog dialog(drawingToolCatalog(), tools, parent);
    if (ChartMenus::runDialog(&dialog) != QDialog::Accepted)
        return false;
    const QList<int> chosen = sanitizeCommonDrawTools(dialog.addedIds());
    // An unchanged choice answers false like a cancelled dialog, so true means that tools now
    // holds a new list.
    if (chosen == tools)
        return false;
    tools = chosen;
    return true;
}

bool confirmClearDrawings(QWidget *parent, ChartView *view)
{
    if (!view)
        return false;
    // The question runs an event loop: the view may go, or load another
    // stock's drawings, meanwhile; those are not the ones the user saw.
    QPointer<ChartView> guard(view);
    QPointer<KChartWidget> chart = view->chartWidget();
    // The generation is noted before the question, to be compared with the chart's value after it.
    const int generation = chart ? chart->drawingGeneration() : 0;
    if (!Prompts::instance().confirm(parent, QStringLiteral("清理绘图"),
                                     QStringLiteral("确认清理当前绘图窗口中的全部绘图吗？")))
        return false;
    // The guard is tested first because the next check calls through it. A view that had no chart
    // before and has none now passes, and clearDrawings still runs.
    if (!guard || guard->chartWidget() != chart || (chart && chart->drawingGeneration() != generation)) {
        qInfo().noquote() << QStringLiteral("清理绘图：询问期间图表已关闭或换了绘图，未清理");
        return false;
    }
    guard->clearDrawings();
    return true;
}

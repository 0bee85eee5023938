// Chart templates applied to the view, the snapshot a template stores, and the
// remembered splitter sizes (per view and per template).

#include "chartview.h"

#include "chartindicatorcontroller.h"
#include "charttemplatestore.h"
#include "globals.h"
#include "indicatorconfig.h"
#include "indicatorstore.h"
#include "prompts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace {

QJsonArray sizesToJson(const QList<int> &sizes)
{
    QJsonArray out;
    for (int v : sizes)
        out.append(v);
    return out;
}

QList<int> sizesFromJson(const QJsonValue &value)
{
    QList<int> out;
    const QJsonArray items = value.toArray();
    for (const QJsonValue &item : items)
        out.append(item.toInt());
    return out;
}

QList<int> sizesFromSettings(const QString &key)
{
    QList<int> out;
    if (!chartSettings || key.isEmpty())
        return out;
    const QVariantList items = chartSettings->value(key).toList();
    for (const QVariant &item : items)
        out.append(item.toInt());
    return out;
}

QVariantList sizesToVariant(const QList<int> &sizes)
{
    QVariantList out;
    for (int v : sizes)
        out.append(v);
    return out;
}

int sum(const QList<int> &sizes)
{
    int total = 0;
    for (int v : sizes)
        total += v;
    return total;
}

// The stored list of the template when it fits the splitter, else the
// template file's list, which is then remembered for the template.
void applyOneSplitter(QSplitter *splitter, const QString &key, const QJsonValue &fileSizes)
{
    if (!splitter || key.isEmpty())
        return;
    const QList<int> stored = sizesFromSettings(key);
    if (!stored.isEmpty() && stored.size() == splitter->count()) {
        splitter->setSizes(stored);
        return;
    }
    const QList<int> fromFile = sizesFromJson(fileSizes);
    if (!fromFile.isEmpty() && fromFile.size() == splitter->count()) {
        splitter->setSizes(fromFile);
        chartSettings->setValue(key, sizesToVariant(fromFile));
    }
}

// The indicator part of a template's state; the older files kept the main
// list and each pane as JSON texts. listed: how many main indicators the
// file lists (the configuration holds at most kMaxMainIndicators).
IndicatorViewConfig configFromState(const QJsonObject &state, int *listed)
{
    const QJsonValue view = state.value(QStringLiteral("indicatorView"));
    if (view.isObject()) {
        *listed = listedIndicatorInstances(view.toObject().value(QStringLiteral("main")).toObject());
        return indicatorConfigFromJson(view.toObject());
    }
    *listed = 0;

    IndicatorViewConfig cfg;
    cfg.subCount = std::clamp(state.value(QStringLiteral("subCount")).toInt(1), 0, 4);
    const QString mainJson = state.value(QStringLiteral("mainJson")).toString();
    if (!mainJson.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(mainJson.toUtf8());
        if (doc.isObject()) {
            cfg.main = indicatorInstancesFromJson(doc.object());
            *listed = listedIndicatorInstances(doc.object());
        }
    }
    const QJsonObject subs = state.value(QStringLiteral("subs")).toObject();
    for (int n = 1; n <= cfg.subCount; ++n) {
        const QString text = subs.value(QString::number(n)).toString();
        if (text.isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (!doc.isObject())
            continue;
        SubIndicatorEntry entry = subIndicatorFromJson(doc.object());
        entry.subIndex = n;
        cfg.subs.insert(n, entry);
    }
    return cfg;
}

} // namespace

QString ChartView::templateConfigId(const QString &templateId) const
{
    if (templateId.isEmpty())
        return m_viewId;
    return m_viewId + QStringLiteral("/Templates/") + templateId;
}

QJsonObject ChartView::captureTemplateState()
{
    IndicatorViewConfig cfg = indicatorController
                                  ? indicatorController->config()
                                  : ChartIndicatorController::loadConfig(templateConfigId(currentTemplate));
    cfg.viewId = m_viewId;
    cfg.subCount = std::clamp(cfg.subCount, 0, 4);

    QJsonObject splitters;
    if (mainSplitter)
        splitters.insert(QStringLiteral("mainSizes"), sizesToJson(mainSplitter->sizes()));
    if (subSplitter)
        splitters.insert(QStringLiteral("subSizes"), sizesToJson(subSplitter->sizes()));
    return QJsonObject{{QStringLiteral("indicatorView"), indicatorConfigToJson(cfg)},
                       {QStringLiteral("splitters"), splitters}};
}

bool ChartView::applyTemplate(const QString &templateId, bool persistAsDefault)
{
    if (!chartSettings || templateId.isEmpty() || !indicatorController)
        return false;

    // Sizes dragged under the template current until now are stored under it.
    if (splitterSaveTimer && splitterSaveTimer->isActive()) {
        splitterSaveTimer->stop();
        saveSplitterSizes();
    }

    const QString configId = templateConfigId(templateId);
    QJsonObject file;
    QString error;
    QJsonObject state;
    const bool fileRead = readTemplateFile(m_viewId, templateId, &file, &error);
    if (fileRead) {
        state = file.value(QStringLiteral("state")).toObject();
        if (state.isEmpty())
            return false;
    }
    bool recordRead = true;
    const bool recorded = isValidTemplateId(templateId) && hasIndicatorConfig(configId, &recordRead);
    if (!fileRead && !recorded) {
        Prompts::instance().warning(this, QStringLiteral("模板加载失败"),
                                    error.isEmpty() ? QStringLiteral("模板损坏或不存在，已回退默认状态") : error);
        return false;
    }
    // A record that may be there is never seeded over: the user's changes
    // under the template would be replaced by its file.
    if (!recordRead) {
        Prompts::instance().warning(this, QStringLiteral("模板加载失败"), TemplateRecordUnreadText);
        return false;
    }
    // Without its file a template applied before still has what the user
    // set up under it: its indicator record and its sizes in the settings.
    const QJsonObject splitters = state.value(QStringLiteral("splitters")).toObject();

    // The file's indicators seed the template's own record once; after that
    // the record (with the user's later changes) wins. A seed the store
    // refuses changes nothing: the view would show no template's indicators.
    int listed = 0;
    if (!recorded) {
        IndicatorViewConfig cfg = configFromState(state, &listed);
        cfg.viewId = configId;
        cfg.subCount = std::clamp(cfg.subCount, 0, 4);
        if (!ChartIndicatorController::saveConfig(cfg)) {
            Prompts::instance().warning(this, QStringLiteral("模板加载失败"), TemplateRecordFailedText);
            return false;
        }
    }

    currentTemplate = templateId;
    defaultNotApplied.clear();
    indicatorController->setViewId(configId);

    // The reload makes the panes match the count before any size is set.
    indicatorController->reloadConfig();
    indicatorController->setSubCharts(paneList());
    indicatorController->rebuildMainIndicators();

    if (isVisible() && width() > 0 && height() > 0) {
        applyTemplateSplitterSizes(templateId, splitters);
    } else {
        pendingTemplateId = templateId;
        pendingTemplateSplitters = splitters;
    }

    const QString defaultKey = defaultTemplateIdKey(m_viewId);
    if (persistAsDefault && !defaultKey.isEmpty())
        chartSettings->setValue(defaultKey, templateId);

    if (templateButtonGroup) {
        const QList<QAbstractButton *> buttons = templateButtonGroup->buttons();
        for (QAbstractButton *button : buttons) {
            if (button->property("templateId").toString() == templateId) {
                button->setChecked(true);
                break;
            }
        }
    }
    // Told once, when the file's list is taken over; the template's own
    // record holds the first ones from then on.
    if (listed > kMaxMainIndicators)
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("模板列出 %1 个主图指标，超过每个图表的上限 %2 个：只载入了前 %2 个。")
                                        .arg(listed)
                                        .arg(kMaxMainIndicators));
    return true;
}

bool ChartView::keepIndicatorsOfDeletedTemplate(const QString &templateId, QString *error)
{
    // Saved under the template's own record while it was current, the
    // indicators would come back at the next start from nowhere: with the
    // template gone no default names it, and the view's record is read.
    if (!indicatorController || indicatorController->viewId() != templateConfigId(templateId))
        return true;
    showUnreadIndicatorSetup();
    indicatorController->setViewId(m_viewId);
    if (!indicatorController->saveCurrentConfig(error)) {
        indicatorController->setViewId(templateConfigId(templateId));
        return false;
    }
    saveSplitterSizes();
    return true;
}

void ChartView::applyTemplateSplitterSizes(const QString &templateId, const QJsonObject &splitters)
{
    if (!chartSettings || m_viewId.isEmpty() || templateId.isEmpty() || !mainSplitter || !subSplitter)
        return;
    applyOneSplitter(mainSplitter, templateMainSplitterSizesKey(m_viewId, templateId),
                     splitters.value(QStringLiteral("mainSizes")));
    applyOneSplitter(subSplitter, templateSubSplitterSizesKey(m_viewId, templateId),
                     splitters.value(QStringLiteral("subSizes")));
}

void ChartView::saveSplitterSizes()
{
    if (!chartSettings || m_viewId.isEmpty() || !mainSplitter || !subSplitter || width() <= 0 || height() <= 0)
        return;
    const QString mainKey = splitterMainSizesKey(m_viewId);
    const QString subKey = splitterSubSizesKey(m_viewId);
    if (mainKey.isEmpty() || subKey.isEmpty())
        return;

    // A view not laid out yet has nothing worth keeping: the sizes saved
    // before stay.
    const QList<int> mainSizes = mainSplitter->sizes();
    if (mainSizes.isEmpty() || sum(mainSizes) <= 0)
        return;
    chartSettings->setValue(mainKey, sizesToVariant(mainSizes));
    const QList<int> subSizes = subSplitter->sizes();
    if (subSizes.isEmpty() || sum(subSizes) <= 0)
        return;
    chartSettings->setValue(subKey, sizesToVariant(subSizes));

    if (!currentTemplate.isEmpty()) {
        const QString templateMain = templateMainSplitterSizesKey(m_viewId, currentTemplate);
        const QString templateSub = templateSubSplitterSizesKey(m_viewId, currentTemplate);
        if (!templateMain.isEmpty() && !templateSub.isEmpty()) {
            chartSettings->setValue(templateMain, sizesToVariant(mainSizes));
            chartSettings->setValue(templateSub, sizesToVariant(subSizes));
            chartSettings->sync();
        }
    }
}

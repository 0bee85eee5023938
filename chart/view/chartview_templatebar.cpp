// The template bar under the chart, its button menu and the new and rename
// dialogs.

#include "chartview.h"

#include "chartindicatorcontroller.h"
#include "charttemplatestore.h"
#include "clock.h"
#include "globals.h"
#include "indicatorconfig.h"
#include "indicatorstore.h"
#include "kchartwidget_menu.h"
#include "prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxNameLength = 20;

// The larger of 1 and the application's "uiScale".
double barScale()
{
    bool ok = false;
    const double s = qApp ? qApp->property("uiScale").toDouble(&ok) : 0.0;
    return ok && s > 1.0 ? s : 1.0;
}

int scaledAtLeastOne(double s, double px)
{
    return std::max(1, int(std::lround(s * px)));
}

// The failure text of a name the user typed (already trimmed); empty when the
// name is fine. Uniqueness is the caller's.
QString nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("模板名称不能为空");
    if (name.size() > MaxNameLength)
        return QStringLiteral("模板名称最多 20 个字符");
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return QStringLiteral("模板名称包含非法字符");
    }
    return QString();
}

QVariantList sizesToVariant(const QJsonValue &value)
{
    QVariantList out;
    const QJsonArray items = value.toArray();
    for (const QJsonValue &item : items)
        out.append(item.toInt());
    return out;
}

} // namespace

void ChartView::rebuildTemplateBar()
{
    if (!templateButtonHost || !templateButtonGroup)
        return;

    // Rename and delete run from a button's own menu, so the old buttons
    // leave the bar now and are deleted once that menu's handler is done.
    const QList<QAbstractButton *> old = templateButtonGroup->buttons();
    for (QAbstractButton *button : old) {
        templateButtonGroup->removeButton(button);
        if (templateButtonHost->layout())
            templateButtonHost->layout()->removeWidget(button);
        button->hide();
        disconnect(button, nullptr, this, nullptr);
        button->deleteLater();
    }

    QString indexError;
    const QVector<ChartTemplateMeta> metas = listTemplates(m_viewId, &indexError);
    for (const ChartTemplateMeta &meta : metas) {
        auto *button = new QToolButton(templateButtonHost);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setText(meta.name);
        button->setProperty("templateId", meta.templateId);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        const QString id = meta.templateId;
        const QString name = meta.name;
        connect(button, &QToolButton::clicked, this, [this, id] { applyTemplate(id, true); });
        connect(button, &QWidget::customContextMenuRequested, this, [this, id, name] { showTemplateMenu(id, name); });
        templateButtonHost->layout()->addWidget(button);
        templateButtonGroup->addButton(button);
    }
    templateButtonHost->setVisible(!metas.isEmpty());
    applyTemplateBarTheme();

    // The default template: applied when listed, when the index cannot be
    // read (that lists nothing, it does not unlist) and whenever its own
    // indicator record is there, which holds what the user last saw under
    // it, files or not (or may be there: a failed lookup forgets nothing).
    // Without any of them it is forgotten when its file is gone; a file the
    // index does not list is left alone.
    const QString defaultKey = defaultTemplateIdKey(m_viewId);
    if (!chartSettings || defaultKey.isEmpty())
        return;
    const QString defaultId = chartSettings->value(defaultKey).toString();
    if (defaultId.isEmpty())
        return;
    const bool listed =
        std::any_of(metas.begin(), metas.end(), [&](const ChartTemplateMeta &m) { return m.templateId == defaultId; });
    bool recordRead = true;
    const bool recorded =
        !listed && isValidTemplateId(defaultId) && hasIndicatorConfig(templateConfigId(defaultId), &recordRead);
    if (listed || !indexError.isEmpty() || recorded || !recordRead) {
        if (!applyTemplate(defaultId, false))
            defaultNotApplied = defaultId;
        return;
    }
    // A file that is there but cannot be read now is not gone.
    if (!QFileInfo::exists(templateFilePath(m_viewId, defaultId)))
        chartSettings->setValue(defaultKey, QString());
}

void ChartView::createTemplate()
{
    // The view id names files and settings keys: one that could leave
    // them is not used.
    if (!chartSettings || !isValidViewId(m_viewId))
        return;
    // A template holds the setup the store has, not the empty one shown
    // while it could not be read.
    showUnreadIndicatorSetup();
    Prompts &prompts = Prompts::instance();
    const QString title = QStringLiteral("新建失败");

    const double s = barScale();
    Prompts::TextBoxLook look;
    look.okText = QStringLiteral("确定");
    look.cancelText = QStringLiteral("取消");
    look.fixedSize = QSize(scaledAtLeastOne(s, 320), scaledAtLeastOne(s, 160));
    look.sizeGrip = false;
    QString text;
    if (!prompts.getStyledText(window(), QStringLiteral("新建模板"), QStringLiteral("模板名称"), &text, look))
        return;
    const QString name = text.trimmed();
    const QString problem = nameProblem(name);
    if (!problem.isEmpty()) {
        prompts.warning(this, title, problem);
        return;
    }

    QString indexError;
    const QVector<ChartTemplateMeta> metas = listTemplates(m_viewId, &indexError);
    const auto same =
        std::find_if(metas.begin(), metas.end(), [&](const ChartTemplateMeta &m) { return m.name == name; });
    const QDateTime now = Clock::now().toUTC();
    QString templateId;
    QDateTime createdAt = now;
    const bool overwrite = same != metas.end();
    if (overwrite) {
        if (!prompts.confirm(this, QStringLiteral("同名模板"), QStringLiteral("已存在同名模板，是否覆盖？")))
            return;
        templateId = same->templateId;
        if (same->createdAt.isValid())
            createdAt = same->createdAt;
    } else {
        templateId = makeTemplateId();
    }

    const QJsonObject state = captureTemplateState();
    QString error;
    if (!writeTemplateFile(m_viewId, templateId, name, state, createdAt, now, &error)) {
        prompts.warning(this, title, error.isEmpty() ? QStringLiteral("无法写入模板文件") : error);
        return;
    }
    error.clear();
    if (!upsertTemplateInIndex(m_viewId, ChartTemplateMeta{templateId, name, createdAt, now}, &error)) {
        prompts.warning(this, title, error.isEmpty() ? QStringLiteral("无法更新模板列表") : error);
        return;
    }

    // An overwritten template was applied before and has its own indicator
    // record and sizes, which win over the file: they take the new state too,
    // or the overwrite would change nothing.
    if (overwrite) {
        IndicatorViewConfig cfg = indicatorConfigFromJson(state.value(QStringLiteral("indicatorView")).toObject());
        cfg.viewId = templateConfigId(templateId);
        cfg.subCount = std::clamp(cfg.subCount, 0, 4);
        // The record wins over the file: unless it takes the new state the
        // overwrite changes nothing the user sees.
        if (!ChartIndicatorController::saveConfig(cfg)) {
            prompts.warning(this, title, TemplateRecordFailedText);
            return;
        }
        const QJsonObject splitters = state.value(QStringLiteral("splitters")).toObject();
        const QString mainKey = templateMainSplitterSizesKey(m_viewId, templateId);
        const QString subKey = templateSubSplitterSizesKey(m_viewId, templateId);
        if (!mainKey.isEmpty() && splitters.contains(QStringLiteral("mainSizes")))
            chartSettings->setValue(mainKey, sizesToVariant(splitters.value(QStringLiteral("mainSizes"))));
        if (!subKey.isEmpty() && splitters.contains(QStringLiteral("subSizes")))
            chartSettings->setValue(subKey, sizesToVariant(splitters.value(QStringLiteral("subSizes"))));
    }

    chartSettings->setValue(defaultTemplateIdKey(m_viewId), templateId);
    // The new default is listed now, so the rebuild applies it.
    rebuildTemplateBar();
    // A template whose apply failed (and said so) is not shown as applied.
    if (currentTemplate != templateId)
        return;
    const QList<QAbstractButton *> buttons =
        templateButtonGroup ? templateButtonGroup->buttons() : QList<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->property("templateId").toString() == templateId)
            button->setChecked(true);
    }
}

void ChartView::renameTemplate(const QString &templateId)
{
    if (!chartSettings || !isValidViewId(m_viewId) || templateId.isEmpty())
        return;
    Prompts &prompts = Prompts::instance();
    const QString title = QStringLiteral("重新命名失败");

    QString indexError;
    const QVector<ChartTemplateMeta> metas = listTemplates(m_viewId, &indexError);
    const auto it = std::find_if(metas.begin(), metas.end(),
                                 [&](const ChartTemplateMeta &m) { return m.templateId == templateId; });
    if (it == metas.end()) {
        prompts.warning(this, title, QStringLiteral("未找到模板元数据"));
        return;
    }
    ChartTemplateMeta meta = *it;

    Prompts::TextBoxLook look;
    look.okText = QStringLiteral("确定");
    look.cancelText = QStringLiteral("取消");
    look.sizeGrip = false;
    QString text;
    if (!prompts.getStyledText(window(), QStringLiteral("重新命名"), QStringLiteral("模板名称"), &text, look))
        return;
    const QString name = text.trimmed();
    const QString problem = nameProblem(name);
    if (!problem.isEmpty()) {
        prompts.warning(this, title, problem);
        return;
    }
    if (name == meta.name)
        return;
    const bool taken = std::any_of(metas.begin(), metas.end(), [&](const ChartTemplateMeta &m) {
        return m.templateId != templateId && m.name == name;
    });
    if (taken) {
        prompts.warning(this, title, QStringLiteral("已存在同名模板"));
        return;
    }

    QJsonObject file;
    QString error;
    if (!readTemplateFile(m_viewId, templateId, &file, &error)) {
        prompts.warning(this, title, error.isEmpty() ? QStringLiteral("无法读取模板文件") : error);
        return;
    }
    const QJsonObject state = file.value(QStringLiteral("state")).toObject();
    if (state.isEmpty()) {
        prompts.warning(this, title, QStringLiteral("模板文件格式损坏"));
        return;
    }

    const QDateTime now = Clock::now().toUTC();
    QDateTime createdAt = meta.createdAt;
    if (!createdAt.isValid())
        createdAt = parseTemplateTime(file.value(QStringLiteral("createdAt")).toString());
    if (!createdAt.isValid())
        createdAt = now;

    error.clear();
    if (!writeTemplateFile(m_viewId, templateId, name, state, createdAt, now, &error)) {
        prompts.warning(this, title, error.isEmpty() ? QStringLiteral("无法写入模板文件") : error);
        return;
    }
    meta.name = name;
    meta.updatedAt = now;
    error.clear();
    if (!upsertTemplateInIndex(m_viewId, meta, &error)) {
        prompts.warning(this, title, error.isEmpty() ? QStringLiteral("无法更新模板列表") : error);
        return;
    }
    rebuildTemplateBar();
    prompts.information(this, QStringLiteral("重新命名成功"), QStringLiteral("已更新模板名称"));
}

void ChartView::deleteTemplate(const QString &templateId, const QString &name)
{
    if (templateId.isEmpty())
        return;
    Prompts &prompts = Prompts::instance();
    if (!prompts.confirm(this, QStringLiteral("删除模板"),
                         QStringLiteral("确定删除模板“") + name + QStringLiteral("”吗？此操作不可恢复。")))
        return;
    // What the view shows under the template goes to its own record first:
    // a delete that cannot keep it deletes nothing.
    const bool wasCurrent = indicatorController && indicatorController->viewId() == templateConfigId(templateId);
    QString error;
    if (!keepIndicatorsOfDeletedTemplate(templateId, &error)) {
        prompts.warning(this, QStringLiteral("删除失败"),
                        QStringLiteral("无法保存视图的指标配置，模板未删除\n") + error);
        return;
    }
    error.clear();
    if (!deleteTemplateFile(m_viewId, templateId, &error)) {
        // Still there, so still current: later changes go to its record.
        if (wasCurrent)
            indicatorController->setViewId(templateConfigId(templateId));
        prompts.warning(this, QStringLiteral("删除失败"), error);
        return;
    }
    error.clear();
    if (!removeTemplateFromIndex(m_viewId, templateId, &error)) {
        prompts.warning(this, QStringLiteral("删除失败"), error);
        return;
    }
    const QString defaultKey = defaultTemplateIdKey(m_viewId);
    if (chartSettings && !defaultKey.isEmpty() && chartSettings->value(defaultKey).toString() == templateId)
        chartSettings->setValue(defaultKey, QString());
    rebuildTemplateBar();
}

void ChartView::showTemplateMenu(const QString &templateId, const QString &name)
{
    // The menu runs an event loop of its own: the view, and the menu with
    // it, may go meanwhile.
    auto *menu = new QMenu(this);
    QAction *rename = menu->addAction(QStringLiteral("重新命名"));
    QAction *remove = menu->addAction(QStringLiteral("删除模板"));
    QPointer<ChartView> self(this);
    QPointer<QMenu> menuGuard(menu);
    QAction *chosen = ChartMenus::runMenu(menu, QCursor::pos());
    const bool wantRename = chosen && chosen == rename;
    const bool wantDelete = chosen && chosen == remove;
    delete menuGuard.data();
    if (!self)
        return;
    if (wantRename)
        renameTemplate(templateId);
    else if (wantDelete)
        deleteTemplate(templateId, name);
}

/*
 * Manages the list of main-chart indicators held by the controller. Each add, edit or remove takes
 * a copy of that list, changes it and hands it to commit, which applies and saves it and refills
 * the list widget. The add buttons differ in policy: some types may repeat, some reopen the
 * settings of the one configured, and some do nothing when one exists. Settings dialogs run
 * nested, so the controller is checked again once they return and the list is read afresh before
 * it is changed.
 */
#include "mainindicatorsdialog.h"

#include "bollsettingsdialog.h"
#include "chantheorysettingsdialog.h"
#include "chartindicatorcontroller.h"
#include "doubletracklinesettingsdialog.h"
#include "indicatorlabels.h"
#include "kchartwidget_menu.h"
#include "limitupcolormarksettingsdialog.h"
#include "masettingsdialog.h"
#include "prompts.h"
#include "pklinesettingsdialog.h"
#include "quorratarrowlinesettingsdialog.h"
#include "settingsdialogparts.h"
#include "tarrowstructurebandsettingsdialog.h"
#include "tarrowtopbottomsettingsdialog.h"
#include "vegaschannelsettingsdialog.h"
#include "wavelinesettingsdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kInstanceIdRole = Qt::UserRole;
constexpr int kTypeIdRole = Qt::UserRole + 1;

// Gives the position of the first instance of the type, or -1 when there is none; later duplicates
// are not seen.
int indexOfType(const QVector<IndicatorInstance> &instances, const QString &typeId)
{
    for (int i = 0; i < instances.size(); ++i) {
        if (instances[i].typeId == typeId)
            return i;
    }
    return -1;
}

} // namespace

MainIndicatorsDialog::MainIndicatorsDialog(ChartIndicatorController *c, QWidget *parent)
    : QDialog(parent), controller(c)
{
    SettingsDialogParts::applyDialogFont(this);
    setWindowTitle(QStringLiteral("主图指标设置"));

    list = new QListWidget(this);
    list->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *grid = new QGridLayout;
    // Takes the member pointer by reference, so each call also fills in the matching button field.
    const auto button = [this, grid](QPushButton *&b, const QString &text, int row, int column,
                                     void (MainIndicatorsDialog::*slot)()) {
        b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        grid->addWidget(b, row, column);
    };
    button(maButton, QStringLiteral("添加均线"), 0, 0, &MainIndicatorsDialog::addMA);
    button(bollButton, QStringLiteral("添加布林线"), 0, 1, &MainIndicatorsDialog::addBOLL);
    button(tarrowTopBottomButton, QStringLiteral("Tarrow顶底"), 1, 0, &MainIndicatorsDialog::addTarrowTopBottom);
    button(structureBandButton, QStringLiteral("多空双色带"), 1, 1, &MainIndicatorsDialog::addTarrowStructureBand);
    button(magicNineTurnButton, QStringLiteral("神奇九转"), 2, 0, &MainIndicatorsDialog::addMagicNineTurn);
    button(waveLineButton, QStringLiteral("波浪线"), 2, 1, &MainIndicatorsDialog::addWaveLine);
    button(vegasChannelButton, QStringLiteral("维加斯通道"), 3, 0, &MainIndicatorsDialog::addVegasChannel);
    button(quorraIslandWaveButton, QStringLiteral("Quorra岛数字"), 3, 1, &MainIndicatorsDialog::addQuorraIslandWave);
    button(quorraTarrowLineButton, QStringLiteral("Quorra岛Tarrow线"), 4, 0,
           &MainIndicatorsDialog::addQuorraTarrowLine);
    button(pkLineButton, QStringLiteral("PK线"), 4, 1, &MainIndicatorsDialog::addPkLine);
    button(doubleTrackLineButton, QStringLiteral("双轨线"), 5, 0, &MainIndicatorsDialog::addDoubleTrackLine);
    button(limitUpColorMarkButton, QStringLiteral("涨停色标"), 5, 1, &MainIndicatorsDialog::addLimitUpColorMark);
    grid->setRowStretch(6, 1); // keeps the buttons at the top

    removeButton = new QPushButton(QStringLiteral("移除"), this);
    connect(removeButton, &QPushButton::clicked, this, &MainIndicatorsDialog::removeSelected);
    // The signal's item argument is dropped; editSelected works from the list's current item.
    connect(list, &QListWidget::itemDoubleClicked, this, &MainIndicatorsDialog::editSelected);

    auto *buttons = SettingsDialogParts::layOutListDialog(this, list, grid, removeButton);
    connect(buttons, &QDialogButtonBox::accepted, this, &MainIndicatorsDialog::applyAndClose);

    // Needs the list widget created above, and shows what is already configured before the first
    // action.
    refreshList();
}

void MainIndicatorsDialog::refreshList()
{
    // Deletes the items and with them the selection, so no item pointer may be used after a
    // refresh.
    list->clear();
    if (!controller)
        return;
    for (const IndicatorInstance &instance : controller->config().main) {
        const QString label = mainIndicatorLabel(instance);
        if (label.isNull())
            continue; // a type this build does not know: kept, but not listed
        auto *item = new QListWidgetItem(label, list);
        item->setData(kInstanceIdRole, instance.instanceId);
        item->setData(kTypeIdRole, instance.typeId);
    }
}

void MainIndicatorsDialog::commit(const QVector<IndicatorInstance> &instances)
{
    if (!controller)
        return;
    // The list as it was, kept for the rollback; it has to be read before setMainInstances
    // replaces it.
    const QVector<IndicatorInstance> before = controller->config().main;
    // The new list is set before saving because saveCurrentConfig takes no list of its own: it
    // stores what the controller holds at that moment.
    controller->setMainInstances(instances);
    controller->rebuildMainIndicators();
    QString error;
    if (!controller->saveCurrentConfig(&error)) {
        // Not stored, so not shown either: the chart keeps what a restart shows.
        controller->setMainInstances(before);
        controller->rebuildMainIndicators();
        refreshList();
        SettingsDialogParts::warnNotSaved(this, error);
        return;
    }
    refreshList();
}

// Without a loaded instance the dialog keeps its constructor defaults. The id is passed
// separately, so the same path serves a new id and an existing one. *built is written only when
// true is returned.
template <class Settings>
bool MainIndicatorsDialog::runSettings(const IndicatorInstance *loaded, const QString &id, IndicatorInstance *built)
{
    Settings settings(this);
    if (loaded)
        settings.setInstance(*loaded);
    // The controller is tested after the dialog closes, since the guarded pointer can turn null
    // while it runs. A true result therefore tells the caller that the controller is still there.
    if (ChartMenus::runDialog(&settings) != QDialog::Accepted || !controller)
        return false;
    *built = settings.instance(id);
    return true;
}

// Call only with a live controller, as after a successful runSettings. If the id has left the list
// in the meantime, nothing is committed and the edit is dropped.
void MainIndicatorsDialog::replaceInstance(const IndicatorInstance &edited)
{
    // Taken again after the settings ran, and matched by id, not by row.
    QVector<IndicatorInstance> instances = controller->config().main;
    for (IndicatorInstance &instance : instances) {
        if (instance.instanceId == edited.instanceId) {
            instance = edited;
            commit(instances);
            return;
        }
    }
}

// Room is checked before the settings open, so nobody fills them in for an indicator that cannot
// be added. Cancelling leaves the list untouched and the generated id unused.
template <class Settings> void MainIndicatorsDialog::addRepeatable(const QString &typeId)
{
    if (!controller || !roomForOneMore())
        return;
    IndicatorInstance added;
    if (!runSettings<Settings>(nullptr, makeInstanceId(typeId), &added))
        return;
    // Read only after the settings have closed, so the new instance is appended to the current
    // list and not to one from before the dialog.
    QVector<IndicatorInstance> instances = controller->config().main;
    instances.append(added);
    commit(instances);
}

// Editing the configured instance skips the room check, so it still works when the list is full;
// only the path that adds goes through addRepeatable.
template <class Settings> void MainIndicatorsDialog::addOrEdit(const QString &typeId)
{
    if (!controller)
        return;
    const QVector<IndicatorInstance> &instances = controller->config().main;
    const int at = indexOfType(instances, typeId);
    if (at < 0) {
        addRepeatable<Settings>(typeId);
        return;
    }
    // A copy, so the settings dialog does not depend on the controller's list staying unchanged
    // while it runs.
    const IndicatorInstance configured = instances[at];
    IndicatorInstance edited;
    if (runSettings<Settings>(&configured, configured.instanceId, &edited))
        replaceInstance(edited);
}

template <class Settings> void MainIndicatorsDialog::addOnce(const QString &typeId)
{
    if (!controller)
        return;
    // An existing instance ends the call before any settings open; it can still be changed by
    // double-clicking its row.
    if (indexOfType(controller->config().main, typeId) >= 0) {
        refreshList();
        return;
    }
    addRepeatable<Settings>(typeId);
}

// Compares the whole main list, including entries refreshList leaves out, so the limit can be
// reached with fewer rows showing. One below the limit still allows an add; at the limit the
// warning appears.
bool MainIndicatorsDialog::roomForOneMore()
{
    if (controller && controller->config().main.size() < kMaxMainIndicators)
        return true;
    Prompts::instance().warning(this, windowTitle(),
                                QStringLiteral("主图指标最多 %1 个，请先删除不用的指标。").arg(kMaxMainIndicators));
    return false;
}

// Adds a type with fixed values and no settings step. The check for an existing one comes before
// the room check, so pressing the button again on a full list gives no warning.
void MainIndicatorsDialog::addWithoutDialog(const QString &typeId)
{
    if (!controller)
        return;
    QVector<IndicatorInstance> instances = controller->config().main;
    if (indexOfType(instances, typeId) >= 0) {
        refreshList();
        return;
    }
    if (!roomForOneMore())
        return;
    IndicatorInstance added;
    added.instanceId = makeInstanceId(typeId);
    added.typeId = typeId;
    added.enabled = true;
    // The same white that PkLineSettingsDialog starts from.
    if (typeId == IndicatorType::PkLine)
        added.color = QColor(Qt::white);
    added.width = 1;
    added.penStyle = 1;
    instances.append(added);
    commit(instances);
}

void MainIndicatorsDialog::addMA()
{
    addRepeatable<MASettingsDialog>(IndicatorType::Ma);
}

void MainIndicatorsDialog::addBOLL()
{
    addRepeatable<BollSettingsDialog>(IndicatorType::Boll);
}

void MainIndicatorsDialog::addTarrowTopBottom()
{
    addOrEdit<TarrowTopBottomSettingsDialog>(IndicatorType::TarrowTopBottom);
}

void MainIndicatorsDialog::addTarrowStructureBand()
{
    addOrEdit<TarrowStructureBandSettingsDialog>(IndicatorType::TarrowStructureBand);
}

void MainIndicatorsDialog::addMagicNineTurn()
{
    addWithoutDialog(IndicatorType::MagicNineTurn);
}

void MainIndicatorsDialog::addChanTheory()
{
    addOrEdit<ChanTheorySettingsDialog>(IndicatorType::ChanTheory);
}

void MainIndicatorsDialog::addWaveLine()
{
    addOnce<WaveLineSettingsDialog>(IndicatorType::WaveLine);
}

void MainIndicatorsDialog::addVegasChannel()
{
    addOnce<VegasChannelSettingsDialog>(IndicatorType::VegasChannel);
}

void MainIndicatorsDialog::addQuorraIslandWave()
{
    addWithoutDialog(IndicatorType::QuorraIslandWave);
}

void MainIndicatorsDialog::addQuorraTarrowLine()
{
    addOrEdit<QuorraTarrowLineSettingsDialog>(IndicatorType::QuorraTarrowLine);
}

void MainIndicatorsDialog::addPkLine()
{
    addWithoutDialog(IndicatorType::PkLine);
}

void MainIndicatorsDialog::addDoubleTrackLine()
{
    addWithoutDialog(IndicatorType::DoubleTrackLine);
}

void MainIndicatorsDialog::addLimitUpColorMark()
{
    addOrEdit<LimitUpColorMarkSettingsDialog>(IndicatorType::LimitUpColorMark);
}

// Finds the instance behind the current row, runs the settings that belong to its type and puts
// the result back under the same id.
void MainIndicatorsDialog::editSelected()
{
    const QListWidgetItem *item = list->currentItem();
    if (!controller || !item)
        return;
    // Copied out of the item, because a refresh deletes the item itself.
    const QString id = item->data(kInstanceIdRole).toString();
    const QVector<IndicatorInstance> &before = controller->config().main;
    int at = -1;
    // The loop ends at the first match, since its condition also requires that nothing has been
    // found yet.
    for (int i = 0; i < before.size() && at < 0; ++i) {
        if (before[i].instanceId == id)
            at = i;
    }
    // The row can be older than the controller's list; an id that is no longer there is ignored.
    if (at < 0)
        return;

    using namespace IndicatorType;
    // Copied before the dialog opens. type below refers into this copy, so it stays valid
    // throughout the chain.
    const IndicatorInstance configured = before[at];
    const QString &type = configured.typeId;
    IndicatorInstance edited;
    bool accepted = false;
    // Each type id must be paired with its own settings class, because that class writes its type
    // id into the result. A type without a branch leaves accepted false, and nothing is replaced.
    if (type == Ma)
        accepted = runSettings<MASettingsDialog>(&configured, id, &edited);
    else if (type == Boll)
        accepted = runSettings<BollSettingsDialog>(&configured, id, &edited);
    else if (type == TarrowTopBottom)
        accepted = runSettings<TarrowTopBottomSettingsDialog>(&configured, id, &edited);
    else if (type == TarrowStructureBand)
        accepted = runSettings<TarrowStructureBandSettingsDialog>(&configured, id, &edited);
    else if (type == ChanTheory)
        accepted = runSettings<ChanTheorySettingsDialog>(&configured, id, &edited);
    else if (type == WaveLine)
        accepted = runSettings<WaveLineSettingsDialog>(&configured, id, &edited);
    else if (type == VegasChannel)
        accepted = runSettings<VegasChannelSettingsDialog>(&configured, id, &edited);
    else if (type == QuorraTarrowLine)
        accepted = runSettings<QuorraTarrowLineSettingsDialog>(&configured, id, &edited);
    else if (type == PkLine)
        accepted = runSettings<PkLineSettingsDialog>(&configured, id, &edited);
    else if (type == DoubleTrackLine)
        accepted = runSettings<DoubleTrackLineSettingsDialog>(&configured, id, &edited);
    else if (type == LimitUpColorMark)
        accepted = runSettings<LimitUpColorMarkSettingsDialog>(&configured, id, &edited);
    // The nine-turn and island-wave marks have nothing to set.
    if (accepted)
        replaceInstance(edited);
}

void MainIndicatorsDialog::removeSelected()
{
    const QListWidgetItem *item = list->currentItem();
    if (!controller || !item)
        return;
    const QString id = item->data(kInstanceIdRole).toString();
    // Filters the full list by id, so entries that have no row are carried over and saved again.
    // If the id is already gone, the same list is committed unchanged.
    QVector<IndicatorInstance> kept;
    for (const IndicatorInstance &instance : controller->config().main) {
        if (instance.instanceId != id)
            kept.append(instance);
    }
    commit(kept);
}

void MainIndicatorsDialog::applyAndClose()
{
    accept(); // every change was applied and saved when it was made
}

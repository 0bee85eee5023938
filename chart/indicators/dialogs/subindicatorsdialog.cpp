/*
 * Lets the user pick the indicator of one pane and applies the pick immediately. Each select slot
 * goes either through selectPlain, with fixed line values, or through selectWithSettings, which
 * runs a nested dialog first; both end in store. store changes the controller's config, rebuilds
 * and saves, and puts the old entry back when saving fails. The list has a single row mirroring
 * the pane's entry, so refreshList must follow each change.
 */
#include "subindicatorsdialog.h"

#include "chartindicatorcontroller.h"
#include "indicatorlabels.h"
#include "kchartwidget_menu.h"
#include "macdsettingsdialog.h"
#include "mainforcecontrolsettingsdialog.h"
#include "rsisettingsdialog.h"
#include "settingsdialogparts.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

SubIndicatorsDialog::SubIndicatorsDialog(ChartIndicatorController *c, int subIndex, QWidget *parent)
    : QDialog(parent), controller(c), paneIndex(std::clamp(subIndex, 1, 4))
{
    SettingsDialogParts::applyDialogFont(this);
    setWindowTitle(QStringLiteral("副图指标设置"));

    list = new QListWidget(this);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QListWidget::customContextMenuRequested, this, &SubIndicatorsDialog::showContextMenu);
    connect(list, &QListWidget::itemDoubleClicked, this, &SubIndicatorsDialog::onItemDoubleClicked);

    removeButton = new QPushButton(QStringLiteral("移除"), this);
    auto *grid = new QGridLayout;
    // Takes the member pointer by reference, so one call creates the button, stores it in its
    // field, connects its slot and places it in the grid.
    const auto button = [this, grid](QPushButton *&b, const QString &text, int row, int column,
                                     void (SubIndicatorsDialog::*slot)()) {
        b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        grid->addWidget(b, row, column);
    };
    button(volButton, QStringLiteral("成交量"), 0, 0, &SubIndicatorsDialog::selectVOL);
    button(rsiButton, QStringLiteral("RSI"), 0, 1, &SubIndicatorsDialog::selectRSI);
    button(macdButton, QStringLiteral("MACD"), 1, 0, &SubIndicatorsDialog::selectMACD);
    button(mainForceControlButton, QStringLiteral("主力控盘"), 1, 1, &SubIndicatorsDialog::selectMainForceControl);
    button(mysteryFundButton, QStringLiteral("神秘资金"), 2, 0, &SubIndicatorsDialog::selectMysteryFund);
    button(chipFollowButton, QStringLiteral("跟庄筹码"), 2, 1, &SubIndicatorsDialog::selectChipFollow);
    button(shortCoveringButton, QStringLiteral("空头回补"), 3, 0, &SubIndicatorsDialog::selectShortCovering);
    button(tdwTopBottomButton, QStringLiteral("TDW顶底"), 3, 1, &SubIndicatorsDialog::selectTdwTopBottom);
    // Rows 0..3 hold the buttons; the empty row 4 absorbs spare height and keeps them together at
    // the top.
    grid->setRowStretch(4, 1);
    connect(removeButton, &QPushButton::clicked, this, &SubIndicatorsDialog::removePane);

    auto *buttons = SettingsDialogParts::layOutListDialog(this, list, grid, removeButton);
    // layOutListDialog connects only Cancel, so without this line OK would do nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &SubIndicatorsDialog::applyAndClose);

    refreshList();
}

// Returns a copy, so callers can hold it across a nested dialog or a store without touching the
// config. Looking up a missing pane does not add an entry.
SubIndicatorEntry SubIndicatorsDialog::currentEntry() const
{
    return controller ? controller->config().subs.value(paneIndex) : SubIndicatorEntry();
}

void SubIndicatorsDialog::refreshList()
{
    list->clear();
    if (!controller)
        return;
    const QString type = currentEntry().indicator.typeId;
    auto *item = new QListWidgetItem(subIndicatorLabel(type), list);
    // The type id is kept beside the translated label so that a double click can find the matching
    // select slot.
    item->setData(Qt::UserRole, type);
}

// Requires a live controller; both callers check it just before calling.
void SubIndicatorsDialog::store(const IndicatorInstance &indicator)
{
    // The controller does not look at the pane count, so an index above it
    // is stored too and shows once the count reaches it.
    IndicatorViewConfig &config = controller->config();
    // Taken together with the copy below before setSubIndicator overwrites the entry. value()
    // alone returns a default entry for a missing pane, so the flag is what tells "had none" from
    // "had an empty one".
    const bool hadEntry = config.subs.contains(paneIndex);
    const SubIndicatorEntry before = config.subs.value(paneIndex);
    controller->setSubIndicator(paneIndex, indicator);
    controller->rebuildMainIndicators();
    QString error;
    if (!controller->saveCurrentConfig(&error)) {
        // Not stored, so the pane keeps what a restart shows.
        if (hadEntry)
            controller->config().subs.insert(paneIndex, before);
        else
            controller->config().subs.remove(paneIndex);
        // The first rebuild already used the rejected indicator, so the series must be rebuilt
        // from the restored entry before the user is told.
        controller->rebuildMainIndicators();
        refreshList();
        SettingsDialogParts::warnNotSaved(this, error);
        return;
    }
    refreshList();
}

// Stores an indicator without a settings dialog. It sets no params, and picking the type already
// shown still replaces the entry under a new id.
void SubIndicatorsDialog::selectPlain(const QString &typeId, const QColor &color)
{
    if (!controller)
        return;
    IndicatorInstance indicator;
    indicator.instanceId = makeInstanceId(typeId);
    indicator.typeId = typeId;
    indicator.enabled = true;
    indicator.color = color;
    indicator.width = 1;
    indicator.penStyle = 1;
    store(indicator);
}

// Settings must offer a constructor taking a parent, setInstance and instance(id). The entry is
// read before the dialog runs, and nothing is stored unless the user accepts.
template <class Settings> void SubIndicatorsDialog::selectWithSettings(const QString &typeId)
{
    if (!controller)
        return;
    const SubIndicatorEntry entry = currentEntry();
    Settings settings(this);
    // Values are carried over only within one type. Switching from MACD to RSI opens the RSI
    // dialog with its own defaults, such as period 14.
    if (entry.indicator.typeId == typeId)
        settings.setInstance(entry.indicator);
    // The controller is tested again because the QPointer may have become null while the nested
    // event loop ran.
    if (ChartMenus::runDialog(&settings) != QDialog::Accepted || !controller)
        return;
    // Always a new id, also when the pane's own indicator was edited.
    store(settings.instance(makeInstanceId(typeId)));
}

void SubIndicatorsDialog::selectVOL()
{
    selectPlain(IndicatorType::Vol, Qt::cyan);
}

void SubIndicatorsDialog::selectRSI()
{
    selectWithSettings<RSISettingsDialog>(IndicatorType::Rsi);
}

void SubIndicatorsDialog::selectMACD()
{
    selectWithSettings<MACDSettingsDialog>(IndicatorType::Macd);
}

void SubIndicatorsDialog::selectMainForceControl()
{
    selectWithSettings<MainForceControlSettingsDialog>(IndicatorType::MainForceControl);
}

void SubIndicatorsDialog::selectMysteryFund()
{
    selectPlain(IndicatorType::MysteryFund, QColor(QStringLiteral("#f5c542")));
}

void SubIndicatorsDialog::selectChipFollow()
{
    selectPlain(IndicatorType::ChipFollow, Qt::yellow);
}

void SubIndicatorsDialog::selectShortCovering()
{
    selectPlain(IndicatorType::ShortCovering, QColor(QStringLiteral("#33CFDD")));
}

void SubIndicatorsDialog::selectTdwTopBottom()
{
    selectPlain(IndicatorType::TdwTopBottom, QColor(QStringLiteral("#A8A8A8")));
}

void SubIndicatorsDialog::applyAndClose()
{
    accept(); // the choice was stored when it was made
}

void SubIndicatorsDialog::selectType(const QString &typeId)
{
    using namespace IndicatorType;
    // For the types without a settings dialog the slot simply stores the indicator again with its
    // fixed colour.
    if (typeId == Rsi)
        selectRSI();
    else if (typeId == Macd)
        selectMACD();
    else if (typeId == MainForceControl)
        selectMainForceControl();
    else if (typeId == MysteryFund)
        selectMysteryFund();
    else if (typeId == ChipFollow)
        selectChipFollow();
    else if (typeId == ShortCovering)
        selectShortCovering();
    else if (typeId == TdwTopBottom)
        selectTdwTopBottom();
    // "vol" has nothing to set.
}

void SubIndicatorsDialog::openCurrentSettings()
{
    if (!controller)
        return;
    // Reads the type from the config rather than from the list, so it works whether or not a row
    // is selected.
    selectType(currentEntry().indicator.typeId);
}

void SubIndicatorsDialog::onItemDoubleClicked(QListWidgetItem *item)
{
    // A select slot can end in refreshList, whose clear() deletes this item. The type is therefore
    // extracted into its own string first, and item must not be used afterwards.
    if (item)
        selectType(item->data(Qt::UserRole).toString());
}

void SubIndicatorsDialog::showContextMenu(const QPoint &pos)
{
    using namespace IndicatorType;
    const QString type = currentEntry().indicator.typeId;
    QMenu menu(this);
    QAction *settings = menu.addAction(QStringLiteral("设置"));
    // Enabled only for the three types whose slot opens a settings dialog.
    settings->setEnabled(controller && (type == Rsi || type == Macd || type == MainForceControl));
    QAction *remove = menu.addAction(QStringLiteral("移除"));
    // The requested position is relative to the viewport, not to the list's frame, hence the
    // mapping through the viewport.
    QAction *chosen = ChartMenus::runMenu(&menu, list->viewport()->mapToGlobal(pos));
    if (chosen == settings)
        openCurrentSettings();
    else if (chosen == remove)
        removePane();
}

void SubIndicatorsDialog::removePane()
{
    // Emitted before the dialog closes and without consulting the controller, so removal works
    // when that is null.
    emit requestRemoveSubchart(paneIndex);
    reject();
}

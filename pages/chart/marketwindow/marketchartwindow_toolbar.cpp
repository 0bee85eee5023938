// The market window's tool bar (the chart pages' tool bar with the window's
// intraday and layout buttons), its drawing palette, and its key wizard.

#include "marketchartwindow.h"

#include "chartpagestyle.h"
#include "chartpagetoolbar.h"
#include "chartview.h"
#include "floatingtoolbar.h"
#include "globals.h"
#include "keywizard.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Only ASCII digits, letters and the dot, the characters that open the wizard. Keys without text,
// such as the arrows, and input of several characters fail the length test.
bool isWizardCharacter(const QString &text)
{
    if (text.size() != 1)
        return false;
    const ushort c = text.at(0).unicode();
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
}

} // namespace

void MarketChartWindow::buildToolBar(QVBoxLayout *layout)
{
    ChartPageToolBarLook look;
    look.favoriteAction = false;
    look.toolWidthAtScale1 = 30;
    look.colorsOf = marketChartWindowColors;
    toolBarRow = new ChartPageToolBar(marketCommonDrawToolsKey, this, look);
    // The lists are fetched at each call, so they follow the views and the layout. Settings reach
    // the hidden views too, band lines only the shown ones.
    toolBarRow->setSettingsViews([this] { return liveViews(); });
    toolBarRow->setBandLineViews([this] { return activeViews(); });
    periodBar = toolBarRow->toolBar();
    periodGroup = toolBarRow->periodGroup();
    periodActions = toolBarRow->periodActions();
    drawAction = toolBarRow->drawingAction();
    chanAction = toolBarRow->chanAction();
    tarrowLineAction = toolBarRow->bandLineAction();
    roadLineAction = toolBarRow->roadLineAction();

    // After the periods: 分时图, then the three layouts.
    QAction *periodsEnd = toolBarRow->periodsEnd();
    intradayAction = new QAction(this);
    intradayAction->setToolTip(QStringLiteral("分时图"));
    singleLayoutAction = new QAction(this);
    singleLayoutAction->setToolTip(QStringLiteral("单窗口"));
    dualLayoutAction = new QAction(this);
    dualLayoutAction->setToolTip(QStringLiteral("双窗口"));
    quadLayoutAction = new QAction(this);
    quadLayoutAction->setToolTip(QStringLiteral("四窗口"));
    layoutGroup = new QActionGroup(this);
    layoutGroup->setExclusive(true);
    for (QAction *a : {singleLayoutAction, dualLayoutAction, quadLayoutAction}) {
        a->setCheckable(true);
        layoutGroup->addAction(a);
    }
    // Agrees with layoutMode's starting value of 1. setChecked does not emit triggered, so this
    // runs no layout change through that signal.
    singleLayoutAction->setChecked(true);
    // Each insertion lands directly before periodsEnd, so the order of the calls is the order from
    // left to right: 分时图, a separator, then one, two and four views.
    periodBar->insertAction(periodsEnd, intradayAction);
    periodBar->insertSeparator(periodsEnd);
    for (QAction *a : {singleLayoutAction, dualLayoutAction, quadLayoutAction})
        periodBar->insertAction(periodsEnd, a);

    // The common tools end in a separator; a spacer keeps everything left.
    commonToolsEnd = periodBar->addSeparator();
    toolBarRow->setCommonToolsEnd(commonToolsEnd);
    auto *spacer = new QWidget(periodBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    periodBar->addWidget(spacer);

    // Only after the actions are in the bar: widgetForAction finds no button for an action that
    // has not been added.
    applyToolBarTheme();
    layout->addWidget(toolBarRow);
}

void MarketChartWindow::applyToolBarTheme()
{
    // Lets a theme change arrive before the tool bar is built.
    if (!toolBarRow)
        return;
    // The row goes first, as its colours and sizes are read next for the window's own four
    // buttons.
    toolBarRow->applyTheme();
    const ChartPageColors &c = toolBarRow->colors();
    const ChartPageSizes &z = toolBarRow->sizes();
    const QSize icon(z.icon, z.icon);
    const struct
    {
        QAction *action;
        const char *path;
    } own[] = {{intradayAction, ChartPageIcons::intraday},
               {singleLayoutAction, ChartPageIcons::singleLayout},
               {dualLayoutAction, ChartPageIcons::dualLayout},
               {quadLayoutAction, ChartPageIcons::quadLayout}};
    for (const auto &o : own) {
        if (!o.action)
            continue;
        o.action->setIcon(makeTintedSvgIcon(QLatin1String(o.path), icon, c.iconNormal, c.iconActive, c.iconChecked));
        styleToolButton(periodBar->widgetForAction(o.action), z.icon, z.toolWidth, z.toolHeight);
    }
}

FloatingToolBar *MarketChartWindow::drawingPalette() const
{
    return toolBarRow ? toolBarRow->floatingPalette() : nullptr;
}

// Like the other forwarding methods here, does nothing while there is no tool bar; the work is
// done in ChartPageToolBar.
void MarketChartWindow::syncChanAction()
{
    if (toolBarRow)
        toolBarRow->refreshChanAction();
}

void MarketChartWindow::showPeriodBarMenu(const QPoint &pos)
{
    if (toolBarRow)
        toolBarRow->showContextMenu(pos);
}

void MarketChartWindow::onChanSwitchToggled(int index, bool checked)
{
    if (toolBarRow)
        toolBarRow->onChanFlagToggled(index, checked);
}

void MarketChartWindow::onTarrowLineToggled(bool on)
{
    if (toolBarRow)
        toolBarRow->onBandLineToggled(on);
}

void MarketChartWindow::loadCommonDrawTools()
{
    if (toolBarRow)
        toolBarRow->loadCommonDrawTools();
}

void MarketChartWindow::saveCommonDrawTools()
{
    if (toolBarRow)
        toolBarRow->saveCommonDrawTools();
}

void MarketChartWindow::rebuildCommonToolActions()
{
    if (!toolBarRow)
        return;
    // The line actions are placed second, in the bar as the rebuild leaves it.
    toolBarRow->rebuildCommonToolActions();
    toolBarRow->placeLineActions();
}

void MarketChartWindow::onDrawActionToggled(bool on)
{
    if (toolBarRow)
        toolBarRow->onDrawingToggled(on);
}

void MarketChartWindow::onDrawToolSelected(int toolId)
{
    if (toolBarRow)
        toolBarRow->onDrawingTool(toolId);
}

void MarketChartWindow::onFloatingToolBarClosed()
{
    if (toolBarRow)
        toolBarRow->onPaletteClosed();
}

// ---------------------------------------------------------------------------
// Key wizard

bool MarketChartWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Sees every event of the program: the cheap tests first.
    if (!isVisible())
        return QMainWindow::eventFilter(watched, event);
    // The shown wizard counts as well as the active window: openKeyWizard activates the wizard,
    // which can leave this window inactive while Escape must still work.
    const bool wizardShown = keyWizard && keyWizard->isVisible();
    if (event->type() != QEvent::KeyPress || (!isActiveWindow() && !wizardShown))
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        if (wizardShown) {
            // Hidden, not deleted: openKeyWizard shows the same object again. Without a shown
            // wizard, Escape goes on to the focused widget.
            keyWizard->hide();
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    const Qt::KeyboardModifiers mods = key->modifiers();
    // Keypad digits carry KeypadModifier, hence the second test; Ctrl, Alt and Shift combinations
    // pass through. Once the wizard is shown, typed keys go to its own edit field.
    if (!wizardShown && (mods == Qt::NoModifier || mods == Qt::KeypadModifier) && isWizardCharacter(key->text())) {
        openKeyWizard(key->text());
        // The key is consumed, as openKeyWizard has already put its character into the field; "6"
        // would otherwise also reach the focused widget.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MarketChartWindow::openKeyWizard(const QString &text)
{
    if (text.isEmpty())
        return;
    // Created at the first key and then reused. The connection is made only here, since one per
    // opening would deliver each choice several times.
    if (!keyWizard) {
        keyWizard = new KeyWizard(this);
        connect(keyWizard, &KeyWizard::showSearch, this, &MarketChartWindow::onKeyWizardSearch);
    }
    // Shown before its size is used below: a widget never shown may not have its final size yet.
    if (keyWizard->isHidden())
        keyWizard->show();
    // The window's lower right corner on the screen. With the corner at (1600, 900) and a wizard
    // of 300 × 400, the wizard goes to (1290, 490), 10 pixels clear of both edges.
    const QPoint corner = mapToGlobal(QPoint(width(), height()));
    keyWizard->move(corner - QPoint(keyWizard->width(), keyWizard->height()) - QPoint(10, 10));
    keyWizard->raise();
    keyWizard->activateWindow();
    QLineEdit *edit = keyWizard->lineEdit();
    edit->setFocus(Qt::OtherFocusReason);
    // Replaces what the last search left; of a longer text only the first character is taken.
    edit->setText(text.left(1));
    // The cursor goes to the end with nothing selected, so the next key is appended instead of
    // overwriting the first.
    edit->end(false);
}

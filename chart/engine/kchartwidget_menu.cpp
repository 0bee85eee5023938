// The right-click menus of KChartWidget: the menu of a drawn object (edit,
// delete, lock) and the chart menu (trades, sub-charts, price adjustment,
// price scale, overlay switches, pools).

#include "kchartwidget_menu.h"

#include "drawobject.h"
#include "editdrawobjectdialog.h"
#include "edittextobjectdialog.h"
#include "kchartwidget.h"
#include "prompts.h"
#include "textobj.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QMenu>
#include <QMetaEnum>
#include <QPointer>

namespace ChartMenus {

namespace {

MenuRunner menuRunner;
DialogRunner dialogRunner;

// Nobody can answer a modal menu or dialog without a screen; waiting would
// hang for good.
bool withoutScreen(const QString &what)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return false;
    qWarning().noquote() << "Modal" << what << "without a screen, closed";
    return true;
}

QAction *addEntry(QMenu *menu, const QString &text, Entry entry)
{
    QAction *action = menu->addAction(text);
    action->setData(int(entry));
    return action;
}

QAction *addChoice(QMenu *menu, const QString &text, Entry entry, bool checked)
{
    QAction *action = addEntry(menu, text, entry);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

QMenu *buildObjectMenu(bool locked, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    addEntry(menu, QStringLiteral("编辑"), EditEntry);
    addEntry(menu, QStringLiteral("删除"), DeleteEntry);
    addEntry(menu, locked ? QStringLiteral("解锁") : QStringLiteral("锁定"), LockEntry);
    return menu;
}

QMenu *buildChartMenu(const ChartMenuState &state, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (state.tradeEntries) {
        QMenu *trades = menu->addMenu(QStringLiteral("添加交易"));
        addEntry(trades, QStringLiteral("买入交易"), TradeBuyEntry);
        addEntry(trades, QStringLiteral("卖出交易"), TradeSellEntry);
        trades->addSeparator();
        addEntry(trades, QStringLiteral("清空记录"), ClearTradesEntry);
        menu->addSeparator();
    }
    addEntry(menu, QStringLiteral("添加副图"), AddSubchartEntry);
    addEntry(menu, QStringLiteral("移除副图"), RemoveSubchartEntry);
    menu->addSeparator();

    QMenu *adjust = menu->addMenu(QStringLiteral("复权"));
    addChoice(adjust, QStringLiteral("不复权"), NoAdjustEntry, state.adjustType == 0);
    addChoice(adjust, QStringLiteral("前复权"), FrontAdjustEntry, state.adjustType == 1);
    addChoice(adjust, QStringLiteral("后复权"), BackAdjustEntry, state.adjustType == 2);

    QMenu *scale = menu->addMenu(QStringLiteral("主图坐标"));
    addChoice(scale, QStringLiteral("普通坐标"), LinearScaleEntry, state.scaleMode == 0);
    addChoice(scale, QStringLiteral("对数坐标"), LogScaleEntry, state.scaleMode == 1);

    addEntry(menu, state.showIndicators ? QStringLiteral("隐藏指标") : QStringLiteral("显示指标"),
             IndicatorsEntry);
    if (state.labaEntry) {
        addEntry(menu, state.labaLineVisible ? QStringLiteral("隐藏腊八线") : QStringLiteral("显示腊八线"),
                 LabaLineEntry);
    }
    menu->addSeparator();
    addEntry(menu, QStringLiteral("添加到备标池"), AddToBbcEntry);
    addEntry(menu, QStringLiteral("添加到自选池"), AddToFavoritePoolEntry);
    return menu;
}

Entry entryOf(const QAction *action)
{
    return action ? Entry(action->data().toInt()) : NoEntry;
}

QAction *runMenu(QMenu *menu, const QPoint &globalPos)
{
    if (menuRunner)
        return menuRunner(menu, globalPos);
    if (withoutScreen(QStringLiteral("menu")))
        return nullptr;
    return menu->exec(globalPos);
}

int runDialog(QDialog *dialog)
{
    if (dialogRunner)
        return dialogRunner(dialog);
    if (withoutScreen(dialog->windowTitle()))
        return QDialog::Rejected;
    return dialog->exec();
}

MenuRunner setMenuRunner(MenuRunner runner)
{
    MenuRunner previous = std::move(menuRunner);
    menuRunner = std::move(runner);
    return previous;
}

DialogRunner setDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(dialogRunner);
    dialogRunner = std::move(runner);
    return previous;
}

} // namespace ChartMenus

namespace {

struct TextValues
{
    QString text;
    QColor color;
    QString fontFamily;
    int fontSize = 12;
};

struct LookValues
{
    QColor color;
    int width = 1;
    int penStyle = Qt::SolidLine;
};

// Runs the text dialog on a copy of the object's values; true with the new
// values when accepted. The dialog goes in both cases.
bool askTextValues(const TextObj &object, QWidget *parent, TextValues *out)
{
    QPointer<EditTextObjectDialog> dialog = new EditTextObjectDialog(parent);
    dialog->setValues(object.text, object.color, object.fontFamily, object.fontSize);
    const int result = ChartMenus::runDialog(dialog);
    if (!dialog)
        return false; // its window closed while it ran
    const bool accepted = result == QDialog::Accepted;
    if (accepted)
        *out = {dialog->text(), dialog->color(), dialog->fontFamily(), dialog->fontSize()};
    delete dialog.data();
    return accepted;
}

bool askLookValues(const DrawObject &object, QWidget *parent, LookValues *out)
{
    QPointer<EditDrawObjectDialog> dialog = new EditDrawObjectDialog(parent);
    dialog->setValues(object.color, object.width, object.penStyle);
    const int result = ChartMenus::runDialog(dialog);
    if (!dialog)
        return false;
    const bool accepted = result == QDialog::Accepted;
    if (accepted)
        *out = {dialog->color(), dialog->lineWidth(), dialog->penStyle()};
    delete dialog.data();
    return accepted;
}

// Kinds whose edited look becomes the style of the next new object. The
// callback, target, rebound and ladder kinds are placed in fixed styles, so
// their look says nothing about what the user wants next.
bool editSetsLastStyle(int type)
{
    switch (type) {
    case DrawTrendLine:
    case DrawHLine:
    case DrawVLine:
    case DrawRect:
    case DrawChannelLine:
        return true;
    default:
        return false;
    }
}

const char *penStyleName(int style)
{
    const char *name = QMetaEnum::fromType<Qt::PenStyle>().valueToKey(style);
    return name ? name : "?";
}

} // namespace

void KChartWidget::contextMenuEvent(QContextMenuEvent *event)
{
    using namespace ChartMenus;
    event->accept();
    if (suppressContextMenu) {
        // The right button just ended a range zoom.
        suppressContextMenu = false;
        return;
    }

    // The object drawn last is on top, so it answers first.
    DrawObject *hit = nullptr;
    for (int i = drawings.size() - 1; i >= 0 && !hit; --i) {
        if (drawings.at(i)->hitHandle(event->pos(), this) != HandleNone)
            hit = drawings.at(i);
    }

    QMenu *menu = nullptr;
    if (hit) {
        menu = buildObjectMenu(hit->locked, this);
    } else {
        const QVariant period = property("xPeriodId");
        ChartMenuState state;
        state.tradeEntries = period.isValid() && period.toInt() == 0 && crosshairOn;
        state.adjustType = adjustType;
        state.scaleMode = scaleMode;
        state.showIndicators = showIndicators;
        state.labaEntry = dailyBandsVisible && bandsEnabled;
        state.labaLineVisible = labaLineVisible;
        menu = buildChartMenu(state, this);
    }

    // The menu, the dialogs and the confirmation run event loops of their
    // own: the chart may go, and another stock, period or set of drawings
    // may come, meanwhile. Then the choice was about what is no longer
    // shown (the view reads the stock it shows when a pool or trade entry
    // reaches it, and hit may be freed, its address perhaps taken by one of
    // the new objects): nothing is done and nothing emitted. The new stock's
    // drawings come only with its bars, so the stock and period are compared
    // on their own.
    QPointer<KChartWidget> self(this);
    const int generation = drawingsGeneration;
    const QString code = watermarkCode;
    const QString name = watermarkName;
    const int period = periodId();
    const auto stillShown = [&] {
        if (!self)
            return false;
        if (drawingsGeneration == generation && watermarkCode == code && watermarkName == name
            && periodId() == period)
            return true;
        qInfo().noquote() << QStringLiteral("图表菜单：打开期间图表已换了股票或绘图，未执行");
        return false;
    };
    QPointer<QMenu> menuGuard(menu);
    const Entry entry = entryOf(runMenu(menu, event->globalPos()));
    delete menuGuard.data();
    if (entry == NoEntry || !stillShown())
        return;
    Q_ASSERT(hit ? drawings.contains(hit) : entry >= TradeBuyEntry);

    switch (entry) {
    case EditEntry:
        if (auto *text = dynamic_cast<TextObj *>(hit)) {
            TextValues v;
            if (!askTextValues(*text, QWidget::window(), &v) || !stillShown())
                return;
            // An empty text could be neither seen nor hit again: the old
            // one stays, as adding an empty text adds nothing.
            if (!v.text.isEmpty())
                text->text = v.text;
            text->color = v.color;
            text->fontFamily = v.fontFamily;
            text->fontSize = v.fontSize;
            setLastDrawStyle(v.color, lastDrawWidth, lastDrawPenStyle);
        } else {
            LookValues v;
            if (!askLookValues(*hit, QWidget::window(), &v) || !stillShown())
                return;
            hit->color = v.color;
            hit->width = v.width;
            hit->penStyle = v.penStyle;
            if (editSetsLastStyle(hit->type())) {
                setLastDrawStyle(v.color, v.width, v.penStyle);
                qDebug() << "Updated last draw properties: Color" << v.color << "Width" << v.width << "Style"
                         << penStyleName(v.penStyle);
            }
        }
        update();
        emit drawingsUpdated();
        return;
    case DeleteEntry:
        if (!Prompts::instance().confirm(this, QStringLiteral("确认删除"), QStringLiteral("确定要删除该绘图对象吗？"))
            || !stillShown())
            return;
        deleteDrawing(hit);
        return;
    case LockEntry:
        hit->locked = !hit->locked;
        update();
        emit drawingsUpdated();
        return;
    case TradeBuyEntry:
        emit requestAddTradeBuy();
        return;
    case TradeSellEntry:
        emit requestAddTradeSell();
        return;
    case ClearTradesEntry:
        emit requestClearTradeRecords();
        return;
    case AddSubchartEntry:
        emit requestAddSubchart();
        return;
    case RemoveSubchartEntry:
        emit requestRemoveSubchart();
        return;
    case NoAdjustEntry:
        setAdjustType(AdjustNone);
        return;
    case FrontAdjustEntry:
        setAdjustType(AdjustForward);
        return;
    case BackAdjustEntry:
        setAdjustType(AdjustBackward);
        return;
    case LinearScaleEntry:
        setPriceScaleMode(0);
        return;
    case LogScaleEntry:
        setPriceScaleMode(1);
        return;
    case IndicatorsEntry:
        showIndicators = !showIndicators;
        update();
        return;
    case LabaLineEntry:
        labaLineVisible = !labaLineVisible;
        update();
        return;
    case AddToBbcEntry:
        emit requestAddToBbc();
        return;
    case AddToFavoritePoolEntry:
        emit requestAddToFavoritePool();
        return;
    case NoEntry:
        return;
    }
}

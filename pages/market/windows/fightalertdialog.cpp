/*
 * Edits the alert thresholds of one stock and can reset those of all of them. The constructor
 * fills the fields from a copy of the record; confirm sends their text through saveAlertSettings,
 * and clearAll goes through clearAllAlertSettings. Both functions write the database first and
 * touch the shared records only if that worked, holding stockTableLock for writing. The three
 * check boxes bypass this path and write straight to the record on each click, so cancelling the
 * dialog does not undo them.
 */
#include "fightalertdialog.h"

#include "clickonly.h"
#include "markettables.h"
#include "prompts.h"
#include "stocksqlmng.h"
#include "stocktable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QReadLocker>
#include <QVBoxLayout>
#include <QWriteLocker>

#include <cmath>

namespace {

// Six significant digits hide the noise of widening a float: 12.34f is about 12.34000015 as a
// double but shows as "12.34". Larger prices lose decimals, so 1234.567 shows as "1234.57".
QString priceText(float value)
{
    return QString::number(double(value), 'g', 6);
}

// An empty field is a failure, not a zero. The finite test is needed because toFloat accepts "nan"
// and "inf" as valid text. Negative prices pass.
bool readPrice(const QString &text, float &value)
{
    bool ok = false;
    value = text.toFloat(&ok);
    return ok && std::isfinite(value);
}

QLineEdit *makeEdit(const QString &text, const QString &tip, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setMaximumSize(marketPx(80), marketPx(25));
    if (!tip.isEmpty())
        edit->setToolTip(tip);
    return edit;
}

// Sets the state before any signal is connected, so building the box writes nothing to the record.
QCheckBox *makeSwitch(const QString &text, bool checked, const QString &tip, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setChecked(checked);
    box->setToolTip(tip);
    return box;
}

} // namespace

// Parses all four numbers before anything is written, so one bad field leaves both the database
// and the record as they were.
AlertSaveResult saveAlertSettings(StockSqlMng &db, Stock *stock, const AlertSettingsInput &input)
{
    bool volOk = false;
    // Whole numbers only: "1.5", "1,000" and an empty field all end in InvalidNumber.
    const int openvol = input.openVol.toInt(&volOk);
    float alertprice = 0, limitBuy = 0, breakBuy = 0;
    const bool pricesOk = readPrice(input.alertPrice, alertprice) && readPrice(input.limitBuyPrice, limitBuy)
                          && readPrice(input.breakBuyPrice, breakBuy);
    if (!volOk || !pricesOk)
        return AlertSaveResult::InvalidNumber;
    qint32 id = 0;
    {
        // The lock covers just the read of the id. It has to be released before the write lock
        // below, since a thread that waits to write while holding its own read lock blocks itself;
        // it is also not held during the database call.
        QReadLocker lock(&stockTableLock);
        id = stock->id;
    }
    // Only the volume, the alert price and the model go to the database; the other two prices
    // reach the record alone.
    if (!db.saveFightSettings(openvol, alertprice, input.fightmode, id))
        return AlertSaveResult::SaveFailed;
    QWriteLocker lock(&stockTableLock);
    stock->openvol = openvol;
    stock->alertprice = alertprice;
    stock->buyPriceCap = limitBuy;
    stock->breakDownPrice = breakBuy;
    stock->fightmode = input.fightmode;
    return AlertSaveResult::Saved;
}

bool clearAllAlertSettings(StockSqlMng &db)
{
    if (!db.resetOpenVolAlert())
        return false;
    // One write lock spans the whole loop, so a reader that takes the lock sees the alerts either
    // all set as before or all cleared, never half of them.
    QWriteLocker lock(&stockTableLock);
    for (Stock *s : stockList) {
        // The marks go together with the thresholds, so values entered later start with no alert
        // marked as given.
        s->openVolAlerted = false;
        s->upperAlerted = false;
        s->openvol = 0;
        s->alertprice = 0;
        s->buyPriceCap = 0;
        s->breakDownPrice = 0;
        s->allowBuyOnVolume = false;
        s->allowBuyOnBreakDown = false;
    }
    return true;
}

FightAlertDialog::FightAlertDialog(Stock *stock, StockSqlMng &db, QWidget *parent)
    : QDialog(parent)
    , stock(stock)
    , db(db)
{
    // A copy taken under a short read lock: every field then shows the same moment of the record,
    // and the widgets are built without holding the lock.
    Stock values;
    {
        QReadLocker lock(&stockTableLock);
        values = *stock;
    }
    setWindowTitle(values.name + QStringLiteral(" 预警设置"));
    setMinimumSize(marketPx(300), marketPx(150));

    openVolEdit = makeEdit(QString::number(values.openvol), QStringLiteral("成交量等于0时，不会监听该股票！"), this);
    alertPriceEdit = makeEdit(priceText(values.alertprice), QStringLiteral("上破价仅是预警，暂时不参与买入判断！"), this);
    limitBuyPriceEdit = makeEdit(priceText(values.buyPriceCap),
                                 QStringLiteral("为0时不限制最高价，否则量达标后，且超过该价格禁止买入！"), this);
    breakBuyPriceEdit = makeEdit(priceText(values.breakDownPrice),
                                 QStringLiteral("下破价为买入价格判断，下破则根据开关执行！"), this);

    auto *volLabel = new QLabel(QStringLiteral("开盘成交量："), this);
    auto *capLabel = new QLabel(QStringLiteral("到量限买价："), this);
    auto *alertLabel = new QLabel(QStringLiteral("上破预警价："), this);
    auto *breakLabel = new QLabel(QStringLiteral("下破买入价："), this);
    auto *modelLabel = new QLabel(QStringLiteral("买点模型："), this);
    for (QLabel *label : {volLabel, capLabel, alertLabel})
        label->setMinimumWidth(marketPx(80));
    for (QLabel *label : {volLabel, alertLabel})
        label->setMaximumSize(marketPx(80), marketPx(25));

    allowVolumeBuyBox = makeSwitch(
        QStringLiteral("允许买入"), values.allowBuyOnVolume,
        QStringLiteral("预警量为0，无论是否允许均禁止买入，买入时无位置要求，则不需要填写限制价，执行时为买半仓，"
                       "非确定性买点不要钩选！"),
        this);
    allowBreakBuyBox = makeSwitch(QStringLiteral("允许买入"), values.allowBuyOnBreakDown,
                                  QStringLiteral("下破预警位即买入，非确定性买点不要钩选！"), this);
    closeOnlyBox = makeSwitch(
        QStringLiteral("限收盘"), values.closeOnly,
        QStringLiteral("必须1分钟收盘接近完成时才能进行买入判断！如果强浪1缩不回，今日突破出新高为首次烂不跌，"
                       "可以取消限制！"),
        this);
    fightmodeEdit = new QLineEdit(values.fightmode, this);

    auto *grid = new QGridLayout;
    grid->addWidget(volLabel, 0, 0);
    grid->addWidget(openVolEdit, 0, 1);
    grid->addWidget(allowVolumeBuyBox, 0, 2);
    grid->addWidget(capLabel, 1, 0);
    grid->addWidget(limitBuyPriceEdit, 1, 1);
    grid->addWidget(closeOnlyBox, 1, 2);
    grid->addWidget(alertLabel, 2, 0);
    grid->addWidget(alertPriceEdit, 2, 1);
    grid->addWidget(breakLabel, 3, 0);
    grid->addWidget(breakBuyPriceEdit, 3, 1);
    grid->addWidget(allowBreakBuyBox, 3, 2);
    grid->addWidget(modelLabel, 4, 0);
    grid->addWidget(fightmodeEdit, 4, 1);
    okButton = new QPushButton(QStringLiteral("确定"), this);
    clearButton = new QPushButton(QStringLiteral("清除全部"), this);
    // It clears every stock's alerts without asking: Return meant for 确定
    // (or Space) never reaches it.
    ClickOnly::make(clearButton);
    // The switches arm a buy (or let it wait for the minute's close): only a
    // click changes them, never a Space typed after a Tab meant for a field.
    for (QCheckBox *box : {allowVolumeBuyBox, allowBreakBuyBox, closeOnlyBox})
        ClickOnly::make(box);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(clearButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Tab follows the rows as the user reads them, not the order the
    // fields were made in: what is typed after a Tab lands in the field
    // shown next.
    QWidget *previous = openVolEdit;
    // The casts give the braced list a single element type, which the loop cannot deduce from line
    // edits and a button together. Each setTabOrder call links one pair, so the order of this list
    // is the Tab order; a new field has to be put in at its place.
    for (QWidget *next : {static_cast<QWidget *>(limitBuyPriceEdit), static_cast<QWidget *>(alertPriceEdit),
                          static_cast<QWidget *>(breakBuyPriceEdit), static_cast<QWidget *>(fightmodeEdit),
                          static_cast<QWidget *>(okButton)}) {
        setTabOrder(previous, next);
        previous = next;
    }

    // The switches act at once, confirmed or not.
    const auto storeSwitch = [this](bool Stock::*field) {
        return [this, field](bool checked) {
            QWriteLocker lock(&stockTableLock);
            // The explicit this-> matters: plain stock would name the constructor's parameter,
            // which is not captured.
            this->stock->*field = checked;
        };
    };
    // clicked fires for the user's clicks but not for setChecked, so the unticking in clearAll
    // does not write to the record a second time.
    connect(allowVolumeBuyBox, &QCheckBox::clicked, this, storeSwitch(&Stock::allowBuyOnVolume));
    connect(allowBreakBuyBox, &QCheckBox::clicked, this, storeSwitch(&Stock::allowBuyOnBreakDown));
    connect(closeOnlyBox, &QCheckBox::clicked, this, storeSwitch(&Stock::closeOnly));
    connect(okButton, &QPushButton::clicked, this, &FightAlertDialog::confirm);
    connect(clearButton, &QPushButton::clicked, this, &FightAlertDialog::clearAll);
}

AlertSettingsInput FightAlertDialog::input() const
{
    // Filled by position in the order AlertSettingsInput declares its members. All five are
    // strings, so swapping two of them would still compile and store a price under the wrong name.
    return {openVolEdit->text(), alertPriceEdit->text(), limitBuyPriceEdit->text(), breakBuyPriceEdit->text(),
            fightmodeEdit->text()};
}

// Saved is the only result that closes the dialog; after a bad number or a failed write the fields
// keep their text for another try.
void FightAlertDialog::confirm()
{
    switch (saveAlertSettings(db, stock, input())) {
    case AlertSaveResult::InvalidNumber:
        Prompts::instance().warning(parentWidget(), QStringLiteral("错误"), QStringLiteral("请输入有效的数字！"));
        break;
    case AlertSaveResult::SaveFailed:
        // The dialog stays open with what was typed, so nothing is lost.
        Prompts::instance().warning(this, QStringLiteral("错误"), QStringLiteral("保存失败"));
        break;
    case AlertSaveResult::Saved:
        accept();
        break;
    }
}

void FightAlertDialog::clearAll()
{
    // On failure the fields are left alone, as the records still hold the old values.
    if (!clearAllAlertSettings(db)) {
        Prompts::instance().warning(this, QStringLiteral("错误"), QStringLiteral("清除失败！"));
        return;
    }
    // The fields have to follow the records: a later 确定 stores whatever they show and would
    // otherwise bring the old numbers back for this stock.
    for (QLineEdit *edit : {openVolEdit, alertPriceEdit, limitBuyPriceEdit, breakBuyPriceEdit})
        edit->setText(QStringLiteral("0"));
    fightmodeEdit->clear();
    allowVolumeBuyBox->setChecked(false);
    // closeOnlyBox stays as it is, because clearAllAlertSettings leaves that switch in the record
    // too.
    allowBreakBuyBox->setChecked(false);
    Prompts::instance().information(this, QStringLiteral("提示"),
                                    QStringLiteral("已清除所有设定的急拉数据和预警价格！"));
}

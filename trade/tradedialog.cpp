#include "tradedialog.h"

#include "clock.h"
#include "focusguard.h"
#include "prompts.h"
#include "stocktable.h"
#include "tradecommand.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QReadLocker>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QLabel *fieldLabel(const QString &text, int width, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(width);
    return label;
}

QLineEdit *lineEdit(int width, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setFixedSize(width, 20);
    return edit;
}

// The time edits show the market's time on any machine: they hold its
// date and hour as UTC fields, a zone with no gap or repeat to skip.
// A time of 0 is one the position does not have (not sold; a row written
// without one): it reads as noTime, and is stored so while the user sets
// none. Focused, it shows its fields, which the keys type over: the text
// alone takes no typing.
class NoTimeEdit : public QDateTimeEdit
{
public:
    NoTimeEdit(const QString &text, QWidget *parent)
        : QDateTimeEdit(parent), noTime(text)
    {
        setSpecialValueText(noTime);
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        setSpecialValueText(QString());
        QDateTimeEdit::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QDateTimeEdit::focusOutEvent(event);
        setSpecialValueText(noTime);
    }

private:
    QString noTime;
};

QDateTimeEdit *timeEdit(const QString &noTime, QWidget *parent)
{
    auto *edit = new NoTimeEdit(noTime, parent);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(timeFormat);
    edit->setFixedSize(150, 20);
    const QDateTime none = Clock::fromSecs(0);
    edit->setMinimumDateTime(QDateTime(none.date(), none.time(), Qt::UTC));
    return edit;
}

void showMarketTime(QDateTimeEdit *edit, qint64 epochSecs)
{
    const QDateTime at = Clock::fromSecs(epochSecs);
    edit->setDateTime(QDateTime(at.date(), at.time(), Qt::UTC));
}

QDateTime marketTimeOf(const QDateTimeEdit *edit)
{
    const QDateTime shown = edit->dateTime();
    return Clock::at(shown.date(), shown.time());
}

QComboBox *combo(const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    box->setFixedSize(80, 20);
    return box;
}

// The sell modes the box offers, 0 to 3.
constexpr int knownSellModes = 4;

// The driver sells a held position by modes 0, 1 and 3; the others have no
// rule.
bool hasSellRule(int sellmode)
{
    return sellmode == 0 || sellmode == 1 || sellmode == 3;
}

QPushButton *button(const QString &text, int width, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFixedSize(width, 25);
    return b;
}

} // namespace

TradeDialog::TradeDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("订单添加与修改"));
    setFixedWidth(500);
    // The fields are 20 high and sized for their values at a small font; the trading page's
    // padding (inherited) would cut an order id or a name.
    setStyleSheet(QStringLiteral("QLineEdit,QDateTimeEdit{padding:0px;font-size:12px;}"));

    orderIdEdit = lineEdit(80, this);
    stockIdEdit = lineEdit(30, this);
    nameEdit = lineEdit(60, this);
    codeEdit = lineEdit(50, this);
    buyPriceEdit = lineEdit(80, this);
    buyTimeEdit = timeEdit(QStringLiteral("未知"), this);
    stopPriceEdit = lineEdit(80, this);
    sellTimeEdit = timeEdit(QStringLiteral("未卖出"), this);
    numEdit = lineEdit(80, this);
    profitEdit = lineEdit(80, this);
    incEdit = lineEdit(80, this);
    tacticsEdit = lineEdit(80, this);
    // 已卖出 settles a position by hand, such as one whose stock has left
    // the table and so can never be sold by the driver.
    stateCombo = combo({QStringLiteral("已提交"), QStringLiteral("持仓中"), QStringLiteral("已卖出")}, this);
    sellModeCombo = combo({QStringLiteral("安全型"), QStringLiteral("1分钟稳健"), QStringLiteral("5分钟稳健"),
                           QStringLiteral("下破卖出")},
                          this);
    // Offered for positions that carry it, but the driver has no rule for it.
    sellModeCombo->setItemData(2, QStringLiteral("此模式没有卖出规则，助手不会自动卖出"), Qt::ToolTipRole);
    contentEdit = new QTextEdit(this);
    // Stored as plain text: a paste takes a copy's words, never its markup.
    contentEdit->setAcceptRichText(false);
    contentEdit->setFixedSize(300, 80);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // Each row: label and field pairs, then a stretch (rows 1 to 5).
    const auto row = [this, layout](const QList<QPair<QLabel *, QWidget *>> &pairs, bool stretch) {
        auto *line = new QHBoxLayout;
        // Not the column's 10: the first row's four pairs would then need
        // more than the dialog's 500 and lie over each other.
        line->setSpacing(6);
        for (const auto &pair : pairs) {
            line->addWidget(pair.first);
            line->addWidget(pair.second);
        }
        if (stretch)
            line->addStretch();
        layout->addLayout(line);
    };
    row({{fieldLabel(QStringLiteral("订单号:"), 50, this), orderIdEdit},
         {fieldLabel(QStringLiteral("位置ID:"), 50, this), stockIdEdit},
         {fieldLabel(QStringLiteral("名称:"), 50, this), nameEdit},
         {fieldLabel(QStringLiteral("代码:"), 50, this), codeEdit}},
        true);
    row({{fieldLabel(QStringLiteral("买入价:"), 50, this), buyPriceEdit},
         {fieldLabel(QStringLiteral("买入时间:"), 70, this), buyTimeEdit}},
        true);
    row({{fieldLabel(QStringLiteral("下破价:"), 50, this), stopPriceEdit},
         {fieldLabel(QStringLiteral("卖出时间:"), 70, this), sellTimeEdit}},
        true);
    row({{fieldLabel(QStringLiteral("买入数量:"), 50, this), numEdit},
         {fieldLabel(QStringLiteral("利润:"), 50, this), profitEdit},
         {fieldLabel(QStringLiteral("盈亏:"), 50, this), incEdit}},
        true);
    row({{fieldLabel(QStringLiteral("战法:"), 50, this), tacticsEdit},
         {fieldLabel(QStringLiteral("当前状态:"), 50, this), stateCombo},
         {fieldLabel(QStringLiteral("卖出模式:"), 50, this), sellModeCombo}},
        true);
    row({{fieldLabel(QStringLiteral("买入原因:"), 50, this), contentEdit}}, false);

    QPushButton *confirm = button(QStringLiteral("确认"), 60, this);
    QPushButton *cancel = button(QStringLiteral("取消"), 60, this);
    QPushButton *remove = button(QStringLiteral("删除"), 60, this);
    QPushButton *fill = button(QStringLiteral("补充数据"), 100, this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    buttons->addWidget(fill);
    layout->addLayout(buttons);

    // The code chooses the stock; the id only shows which one.
    stockIdEdit->setReadOnly(true);
    connect(codeEdit, &QLineEdit::textEdited, this, &TradeDialog::followCode);

    // A wheel turn over 当前状态, 卖出模式 or a time the user did not focus
    // would change how the position is sold; and no button is the default,
    // so Return in a field never stores an edit the user did not look at.
    FocusGuard::wheelNeedsFocusBelow(this);
    for (QPushButton *b : {confirm, cancel, remove, fill}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    connect(confirm, &QPushButton::clicked, this, &TradeDialog::onConfirmButtonClicked);
    connect(cancel, &QPushButton::clicked, this, &TradeDialog::onCancelButtonClicked);
    connect(remove, &QPushButton::clicked, this, &TradeDialog::onDeleteButtonClicked);
    connect(fill, &QPushButton::clicked, this, &TradeDialog::autofill);
}

void TradeDialog::setPosition(const PositionRecord &r)
{
    orderIdEdit->setText(QString::number(r.orderid));
    stockIdEdit->setText(QString::number(r.stockid));
    nameEdit->setText(r.name);
    codeEdit->setText(r.code);
    buyPriceEdit->setText(QString::number(r.buyprice, 'f', 2));
    stopPriceEdit->setText(QString::number(r.stopprice, 'f', 2));
    numEdit->setText(QString::number(r.num));
    incEdit->setText(QString::number(r.inc, 'f', 2) + QLatin1Char('%'));
    profitEdit->setText(QString::number(double(r.num) * r.inc * r.buyprice / 100, 'f', 2));
    tacticsEdit->setText(r.tactics);
    contentEdit->setPlainText(r.content);
    // A stored mode no rule knows is shown as what it is, not as the item
    // the box happened to show; 确认 refuses it until the user picks one.
    while (sellModeCombo->count() > knownSellModes)
        sellModeCombo->removeItem(knownSellModes);
    if (r.sellmode >= 0 && r.sellmode < knownSellModes) {
        sellModeCombo->setCurrentIndex(r.sellmode);
    } else {
        sellModeCombo->addItem(QStringLiteral("其它（%1）").arg(r.sellmode));
        sellModeCombo->setItemData(knownSellModes, QStringLiteral("此模式没有卖出规则，请选择卖出模式"),
                                   Qt::ToolTipRole);
        sellModeCombo->setCurrentIndex(knownSellModes);
    }
    if (r.state >= 0 && r.state <= 2)
        stateCombo->setCurrentIndex(r.state);
    showMarketTime(buyTimeEdit, r.buytime);
    showMarketTime(sellTimeEdit, r.selltime);
    // The dialog belongs to this position: another id would overwrite or
    // delete another position.
    orderIdEdit->setReadOnly(true);
    opened = r;
    opened.bars.clear();
    hasPosition = true;
    left = false;
    shown = shownFields();
}

TradeDialog::Shown TradeDialog::shownFields() const
{
    Shown f;
    f.name = nameEdit->text();
    f.code = codeEdit->text();
    f.buyPrice = buyPriceEdit->text();
    f.stopPrice = stopPriceEdit->text();
    f.num = numEdit->text();
    f.profit = profitEdit->text();
    f.tactics = tacticsEdit->text();
    f.content = contentEdit->toPlainText();
    f.buyTime = marketTimeOf(buyTimeEdit);
    f.sellTime = marketTimeOf(sellTimeEdit);
    f.sellMode = sellModeCombo->currentIndex();
    f.state = stateCombo->currentIndex();
    return f;
}

void TradeDialog::followCode(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    for (const Stock *s : stockList) {
        if (s && s->code == code.trimmed()) {
            stockIdEdit->setText(QString::number(s->id));
            nameEdit->setText(s->name);
            return;
        }
    }
    stockIdEdit->clear();
}

bool TradeDialog::collectPosition(PositionRecord *edit)
{
    Prompts &prompts = Prompts::instance();
    const QString tip = QStringLiteral("提示");
    if (!hasPosition) {
        prompts.warning(this, tip, QStringLiteral("订单号为空或者为非法订单号！"));
        return false;
    }
    const Shown now = shownFields();
    if (now.sellMode < 0 || now.sellMode >= knownSellModes) {
        prompts.warning(this, tip, QStringLiteral("卖出模式%1没有对应的卖出规则，请选择卖出模式！").arg(opened.sellmode));
        return false;
    }

    // The position as the book holds it now: what the driver or another
    // dialog stored since this one opened stays, unless this user changed
    // that field.
    bool stateChanged = false;
    bool inBook = false;
    PositionRecord r;
    {
        QMutexLocker lock(&positionRecordsMutex);
        for (const PositionRecord &p : positionRecords) {
            if (p.orderid != opened.orderid)
                continue;
            // Sold (or otherwise moved on) while the dialog was open: writing
            // our state back would hold it again and sell it twice.
            if (p.state != opened.state)
                stateChanged = true;
            else
                r = p;
            inBook = true;
            break;
        }
    }
    if (stateChanged) {
        prompts.warning(this, tip, QStringLiteral("此持仓的状态已改变（可能已被卖出），修改未保存，请重新打开！"));
        return false;
    }
    if (!inBook || left) {
        prompts.warning(this, tip, QStringLiteral("找不到此订单号的持仓！"));
        return false;
    }

    // The stock: the one a code typed here names, else the book's own.
    const bool codeTyped = now.code.trimmed() != shown.code.trimmed();
    const QString code = codeTyped ? now.code.trimmed() : r.code.trimmed();
    const int state = now.state != shown.state ? now.state : r.state;
    const int sellMode = now.sellMode != shown.sellMode ? now.sellMode : r.sellmode;
    qint32 stockid = 0;
    QString stockName;
    float currentPrice = 0;
    bool found = false;
    {
        QReadLocker lock(&stockTableLock);
        for (const Stock *s : stockList) {
            if (s && s->code == code) {
                stockid = s->id;
                stockName = s->name;
                currentPrice = s->currentPrice;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        // A code typed for a stock that does not exist is a mistake. The
        // position's own stock may have left the table, though: it can still
        // be settled, only not left to a sell rule that needs its prices.
        if (code.isEmpty() || codeTyped) {
            prompts.warning(this, tip, QStringLiteral("代码%1找不到对应的股票，位置ID无效，不能保存！").arg(code));
            return false;
        }
        if (state == 1 && hasSellRule(sellMode)) {
            prompts.warning(this, tip,
                            QStringLiteral("代码%1找不到对应的股票，卖出模式无法执行，不能设为持仓中，请设为已卖出或删除！")
                                .arg(code));
            return false;
        }
    }

    // A quantity: whole shares, more than none. A buy is whole hands; a
    // held position may come down to an odd remainder (a part sold), never
    // grow by one.
    const bool held = state == 1;
    bool numOk = false;
    const qint32 num = now.num.trimmed().toInt(&numOk, 10);
    if (!numOk || num <= 0) {
        prompts.warning(this, tip, QStringLiteral("买入数量必须是大于0的整数！"));
        return false;
    }
    // The board's rule for a buy (科创板 200 shares and any whole count
    // above, whole hands elsewhere): the quantity the sale will carry.
    if (num != opened.num && !(held && num < opened.num) && !buyQuantityRefusal(code, num).isEmpty()) {
        prompts.warning(this, tip,
                        isStarMarketCode(code) ? QStringLiteral("科创板股票买入数量不能少于%1股！").arg(minimumBuyShares(code))
                                               : QStringLiteral("买入数量必须是100股的整数倍！"));
        return false;
    }
    const auto price = [](const QString &text, float *out) {
        bool ok = false;
        const float value = text.trimmed().toFloat(&ok);
        if (!ok || !(value >= 0) || !std::isfinite(value))
            return false;
        *out = value;
        return true;
    };
    float buyprice = opened.buyprice;
    float stopprice = opened.stopprice;
    float profit = opened.profit;
    if ((now.buyPrice != shown.buyPrice && !price(now.buyPrice, &buyprice))
        || (now.stopPrice != shown.stopPrice && !price(now.stopPrice, &stopprice))) {
        prompts.warning(this, tip, QStringLiteral("价格必须是不小于0的数字！"));
        return false;
    }
    if (now.profit != shown.profit)
        profit = now.profit.toFloat();

    // The user's changes over it. A code typed here takes its stock; else
    // the id only follows the book's own code.
    if (found && (codeTyped || r.stockid != stockid)) {
        r.stockid = stockid;
        r.code = code;
        r.name = stockName;
    }
    if (now.name != shown.name)
        r.name = now.name;
    if (num != opened.num)
        r.num = num;
    if (now.buyPrice != shown.buyPrice)
        r.buyprice = buyprice;
    if (now.stopPrice != shown.stopPrice)
        r.stopprice = stopprice;
    if (now.profit != shown.profit)
        r.profit = profit;
    if (now.buyTime != shown.buyTime)
        r.buytime = now.buyTime.toSecsSinceEpoch();
    if (now.sellTime != shown.sellTime)
        r.selltime = now.sellTime.toSecsSinceEpoch();
    if (now.sellMode != shown.sellMode)
        r.sellmode = now.sellMode;
    if (now.state != shown.state)
        r.state = now.state;
    if (now.tactics != shown.tactics)
        r.tactics = now.tactics;
    if (now.content != shown.content)
        r.content = now.content;
    // No price to compare with (no buy price, no stock): no change.
    r.inc = r.buyprice > 0 && currentPrice > 0 ? (currentPrice - r.buyprice) / r.buyprice * 100 : 0;
    r.sellprice = 0;
    r.rulePriceA = 0;
    r.rulePriceB = 0;
    r.bars.clear();
    *edit = std::move(r);
    return true;
}

void TradeDialog::onConfirmButtonClicked()
{
    PositionRecord edit;
    if (!collectPosition(&edit))
        return;
    refusal.clear();
    saving = true;
    emit savepositions(edit);
    saving = false;
    if (!refusal.isEmpty()) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("订单%1保存失败（%2），修改未保存！").arg(opened.orderid).arg(refusal));
        return;
    }
    accept();
}

void TradeDialog::saveRefused(qint32 orderid, const QString &why)
{
    if (saving && hasPosition && orderid == opened.orderid)
        refusal = why.isEmpty() ? QStringLiteral("未知原因") : why;
}

void TradeDialog::deleteRefused(qint32 orderid, const QString &why)
{
    if (requested != 0 && orderid == requested)
        refusal = why.isEmpty() ? QStringLiteral("未知原因") : why;
}

void TradeDialog::bookChanged()
{
    if (!hasPosition || left)
        return;
    QMutexLocker lock(&positionRecordsMutex);
    left = std::none_of(positionRecords.begin(), positionRecords.end(),
                        [this](const PositionRecord &p) { return p.orderid == opened.orderid; });
}

void TradeDialog::onCancelButtonClicked()
{
    reject();
}

void TradeDialog::onDeleteButtonClicked()
{
    if (!Prompts::instance().confirm(this, QStringLiteral("删除"), QStringLiteral("确定要删除此订单吗?")))
        return;
    // The question ran the event loop: the position may have been sold or
    // deleted meanwhile, and a delete now would remove nothing the user saw.
    const qint32 orderid = hasPosition ? opened.orderid : orderIdEdit->text().toInt(nullptr, 10);
    bool inBook = !left;
    if (inBook) {
        QMutexLocker lock(&positionRecordsMutex);
        inBook = std::any_of(positionRecords.begin(), positionRecords.end(),
                             [orderid](const PositionRecord &p) { return p.orderid == orderid; });
    }
    if (!inBook) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("找不到此订单号的持仓！"));
        return;
    }
    refusal.clear();
    requested = orderid;
    emit delpositions(orderid);
    requested = 0;
    if (!refusal.isEmpty()) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("订单%1删除失败（%2），持仓保留！").arg(orderid).arg(refusal));
        return;
    }
    accept();
}

void TradeDialog::autofill()
{
    bool found = false;
    {
        QReadLocker lock(&stockTableLock);
        const QString code = codeEdit->text().trimmed();
        for (const Stock *s : stockList) {
            if (s && s->code == code) {
                stockIdEdit->setText(QString::number(s->id));
                nameEdit->setText(s->name);
                found = true;
                break;
            }
        }
    }
    profitEdit->setText(QStringLiteral("0"));
    stopPriceEdit->setText(QStringLiteral("0"));
    if (!found)
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("找不到代码！"));
}

void TradeDialog::onSellmodeSelected(int index)
{
    qDebug().noquote() << QStringLiteral("选中的卖出模式索引为：") << index;
}

void TradeDialog::onStateSelected(int index)
{
    qDebug().noquote() << QStringLiteral("选中的当前状态索引为：") << index;
}

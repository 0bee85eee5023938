#include "tradedialog.h"

#include "prompts.h"
#include "stocktable.h"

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

QDateTimeEdit *timeEdit(QWidget *parent)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setDisplayFormat(timeFormat);
    edit->setFixedSize(150, 20);
    return edit;
}

QComboBox *combo(const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    box->setFixedSize(80, 20);
    return box;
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
    buyTimeEdit = timeEdit(this);
    stopPriceEdit = lineEdit(80, this);
    sellTimeEdit = timeEdit(this);
    numEdit = lineEdit(80, this);
    profitEdit = lineEdit(80, this);
    incEdit = lineEdit(80, this);
    tacticsEdit = lineEdit(80, this);
    stateCombo = combo({QStringLiteral("已提交"), QStringLiteral("持仓中")}, this);
    sellModeCombo = combo({QStringLiteral("安全型"), QStringLiteral("1分钟稳健"), QStringLiteral("5分钟稳健"),
                           QStringLiteral("下破卖出")},
                          this);
    // Offered for positions that carry it, but the driver has no rule for it.
    sellModeCombo->setItemData(2, QStringLiteral("此模式没有卖出规则，助手不会自动卖出"), Qt::ToolTipRole);
    contentEdit = new QTextEdit(this);
    contentEdit->setFixedSize(300, 80);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // Each row: label and field pairs, then a stretch (rows 1 to 5).
    const auto row = [this, layout](const QList<QPair<QLabel *, QWidget *>> &pairs, bool stretch) {
        auto *line = new QHBoxLayout;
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
    if (r.sellmode >= 0 && r.sellmode <= 3)
        sellModeCombo->setCurrentIndex(r.sellmode);
    if (r.state == 0 || r.state == 1)
        stateCombo->setCurrentIndex(r.state);
    buyTimeEdit->setDateTime(QDateTime::fromSecsSinceEpoch(r.buytime));
    sellTimeEdit->setDateTime(QDateTime::fromSecsSinceEpoch(r.selltime));
}

int TradeDialog::collectPosition()
{
    // Ten digits that fit the stored 32-bit id; anything else would select
    // another position (or none) by a silently changed number.
    const QString idText = orderIdEdit->text();
    bool idOk = false;
    const qint32 orderid = idText.toInt(&idOk, 10);
    if (idText.size() != 10 || !idOk) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("订单号为空或者为非法订单号！"));
        return -1;
    }

    PositionRecord r;
    r.orderid = orderid;
    r.stockid = stockIdEdit->text().toInt(nullptr, 10);
    r.num = numEdit->text().toInt(nullptr, 10);
    r.name = nameEdit->text();
    r.code = codeEdit->text();
    r.buyprice = buyPriceEdit->text().toFloat();
    r.stopprice = stopPriceEdit->text().toFloat();
    r.profit = profitEdit->text().toFloat();
    // No price to compare with (no buy price, no stock): no change.
    if (r.buyprice > 0) {
        QReadLocker lock(&stockTableLock);
        if (const Stock *s = stockOfId(r.stockid))
            r.inc = (s->currentPrice - r.buyprice) / r.buyprice * 100;
    }
    r.buytime = buyTimeEdit->dateTime().toSecsSinceEpoch();
    r.selltime = sellTimeEdit->dateTime().toSecsSinceEpoch();
    r.sellmode = sellModeCombo->currentIndex();
    r.state = stateCombo->currentIndex();
    r.tactics = tacticsEdit->text();
    r.content = contentEdit->toPlainText();

    int index = -1;
    {
        QMutexLocker lock(&positionRecordsMutex);
        for (size_t i = 0; i < positionRecords.size(); ++i) {
            if (positionRecords[i].orderid == orderid) {
                positionRecords[i] = r;
                index = int(i);
                break;
            }
        }
    }
    if (index < 0)
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("找不到此订单号的持仓！"));
    return index;
}

void TradeDialog::onConfirmButtonClicked()
{
    const int index = collectPosition();
    if (index < 0)
        return;
    emit savepositions(index);
    accept();
}

void TradeDialog::onCancelButtonClicked()
{
    reject();
}

void TradeDialog::onDeleteButtonClicked()
{
    if (!Prompts::instance().confirm(this, QStringLiteral("删除"), QStringLiteral("确定要删除此订单吗?")))
        return;
    emit delpositions(orderIdEdit->text().toInt(nullptr, 10));
    accept();
}

void TradeDialog::autofill()
{
    bool found = false;
    {
        QReadLocker lock(&stockTableLock);
        for (const Stock *s : stockList) {
            if (s && s->code == codeEdit->text()) {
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

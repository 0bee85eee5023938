// The trading page's settings form: its controls, how they load and what
// they write.

#include "tradepage.h"

#include "clickonly.h"
#include "focusguard.h"
#include "globals.h"
#include "scaledpx.h"
#include "smoothradiobutton.h"
#include "tradesettings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One table, settings, drives most of the form: a row names a key, its kind of control, its limits
// and the two functions that turn a value into a global variable and into stored text. TradePage's
// constructor runs three steps over it in a fixed order. buildSettingsGroup creates the controls
// and files them in settingControls by key, readSettings fills controls and variables from
// tradeSettings, and connectSettings then ties each later change to both. The radio pairs, the
// fixed amount and the real-trade box do not fit a row and are handled beside the loops.
enum class Kind { Spin, Decimal, Check };

// One key of the form with a control of its own and its mirror.
struct Setting
{
    // Read as Latin-1 and used twice: as the key in tradeSettings and as the lookup key in
    // settingControls.
    const char *key;
    Kind kind;
    // The limits and the step are double so that both kinds of spin box share one row type; Spin
    // rows cast them to int, Check rows do not read them.
    double minimum;
    double maximum;
    double step;
    int decimals;
    // A plain function pointer, so a row's lambda cannot capture anything; every kind passes its
    // value as a double.
    void (*mirror)(double value);
    QString (*text)(double value);
    const char *toolTip; // UTF-8, or nullptr
};

// Rounds to the nearest whole number instead of cutting off, so a double lying just below 3 is
// still stored as "3".
QString intText(double v)
{
    return QString::number(qint64(std::lround(v)));
}

// Keeps a fixed width: 0.1 is stored as "0.10".
QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

// Up to six significant digits without trailing zeros: -1.0 is stored as "-1" and -1.5 as "-1.5".
QString shortest(double v)
{
    return QString::number(v, 'g', 6);
}

// A macro because each row assigns to a different global variable, which a captureless lambda has
// to name itself.
#define MIRROR(var, type) [](double v) { var = type(v); }

// A row added here gets its control, loading and saving from the loops, but buildSettingsGroup
// must also place the control in a grid by its key, or no layout positions it.
const Setting settings[] = {
    {"Trade/totalbuy", Kind::Spin, 0, 10, 1, 0, MIRROR(tradeTotalBuy, int), intText, nullptr},
    {"Trade/limittime", Kind::Spin, 0, 240, 1, 0, MIRROR(tradeLimitTime, int), intText, nullptr},
    {"Trade/maxprice", Kind::Spin, 0, 1000, 1, 0, MIRROR(tradeMaxPrice, int), intText, nullptr},
    {"Trade/maxshizhi", Kind::Spin, 20, 2000, 1, 0, MIRROR(tradeMaxShizhi, int), intText, nullptr},
    {"Trade/maxbuytime", Kind::Spin, 3, 240, 1, 0, MIRROR(tradeMaxBuyTime, int), intText, nullptr},
    {"Trade/bkpaidankey", Kind::Check, 0, 1, 1, 0, MIRROR(tradeBkpaidanKey, int), intText, nullptr},
    {"Trade/bkpaidannum", Kind::Spin, 0, 30, 1, 0, MIRROR(tradeBkpaidanNum, int), intText, nullptr},
    {"Trade/fqsoubankey", Kind::Check, 0, 1, 1, 0, MIRROR(tradeFqsoubanKey, int), intText, nullptr},
    {"Trade/fqsoubannum", Kind::Spin, 0, 99, 1, 0, MIRROR(tradeFqsoubanNum, int), intText,
     "显示高度即为当前允许高度，显示3可做3进4、2进3、1进2，显示2可做1进2、2进3，显示1只做1进2。"},
    {"Trade/fqhotkey", Kind::Check, 0, 1, 1, 0, MIRROR(tradeFqhotKey, int), intText, nullptr},
    {"Trade/taolidigit2key", Kind::Check, 0, 1, 1, 0, MIRROR(tradeTaolidigit2Key, int), intText, nullptr},
    {"Trade/tarrowline", Kind::Decimal, 0, 0.1, 0.01, 2, MIRROR(tradeTarrowline, float), twoDecimals,
     "预警阀值，下砸Tarrow线还没下破时的百分比，如0.01，则下布Tarrow线*1.01后触发预警。"},
    {"Trade/deeplimitsecs", Kind::Spin, 20, 60, 1, 0, MIRROR(tradeDeepLimitSecs, int), intText,
     "在开盘第几秒后买入的限制，比如50秒就是开盘50秒后才能自动买入，目的是排除量到了，但高开下砸入水收阴买入，确保量到买入是进攻红盘。"},
    {"Trade/deepdec", Kind::Decimal, -10, 10, 0.1, 1, MIRROR(tradeDeepDec, float), shortest,
     "在开盘允许下砸深度百分比，默认：开盘1分钟下砸深度达到-1%，系统在57秒时检测。"},
    {"Trade/deeptime", Kind::Spin, 15, 240, 1, 0, MIRROR(tradeDeepTime, int), intText,
     "在开盘允许下砸反包提醒时间限制，默认开盘60分钟内反包才会提示！"},
    {"Trade/buynums", Kind::Spin, 1, 5, 1, 0, MIRROR(tradeBuyNums, int), intText,
     "买入仓位设置，1为全仓，2为1/2仓，以此类推。"},
};

#undef MIRROR

// These keys have no row in the table. Each radio pair spreads one key over two buttons; the
// real-trade key is written by setRealTrade, and connectSettings does not wire the fixed amount.
const QString sentimentKey = QStringLiteral("Trade/sentiment");
const QString scopeKey = QStringLiteral("Trade/tarrowlineScope");
const QString realTradeKey = QStringLiteral("Setup/realtrade");
const QString fixedAmountKey = QStringLiteral("Custom/fixedAmount");

// What the control holds at this moment, with a check box counted as 1 or 0. readSettings uses it
// to give a variable the control's own value when the key is missing.
double controlValue(QWidget *control)
{
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        return spin->value();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(control))
        return spin->value();
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->isChecked() ? 1 : 0;
    return 0;
}

// Without a settings object the change still reaches the variable, but lasts only for this run.
void writeSetting(const QString &key, const QString &text)
{
    if (tradeSettings)
        tradeSettings->setValue(key, text);
}

QLabel *label(const char *text, QWidget *parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

} // namespace

// Needs realTradeBox to exist already, since its pointer is filed in settingControls here. It must
// run before readSettings and connectSettings, which use the looked-up controls without a null
// check.
QWidget *TradePage::buildSettingsGroup()
{
    // Created without a parent: the constructor hands it to the scroll area, whose setWidget takes
    // ownership.
    auto *group = new QGroupBox(QStringLiteral("交易配置"));
    group->setObjectName(QStringLiteral("tradeSettingsGroup"));

    for (const Setting &s : settings) {
        QWidget *control = nullptr;
        if (s.kind == Kind::Check) {
            control = new QCheckBox(group);
            control->setProperty("xSurfaceCheck", true);
        } else if (s.kind == Kind::Spin) {
            auto *spin = new QSpinBox(group);
            // A new spin box holds 0, and setRange moves that into the limits: for 20 to 2000 it
            // becomes 20. That is the value a missing key ends up with.
            spin->setRange(int(s.minimum), int(s.maximum));
            spin->setSingleStep(int(s.step));
            control = spin;
        } else {
            auto *spin = new QDoubleSpinBox(group);
            // Decimals go before the range, because QDoubleSpinBox rounds its limits to the
            // decimals in force.
            spin->setDecimals(s.decimals);
            spin->setRange(s.minimum, s.maximum);
            spin->setSingleStep(s.step);
            control = spin;
        }
        if (s.kind != Kind::Check)
            control->setMinimumHeight(scaledPx(25));
        if (s.toolTip)
            control->setToolTip(QString::fromUtf8(s.toolTip));
        settingControls.insert(QLatin1String(s.key), control);
    }
    const auto control = [this](const char *key) { return settingControls.value(QLatin1String(key)); };
    // The cast is unchecked, so the key must belong to a Check row of the table.
    const auto check = [&control](const char *key, const char *text) {
        auto *box = static_cast<QCheckBox *>(control(key));
        box->setText(QString::fromUtf8(text));
        return box;
    };

    fixedAmountEdit = new QLineEdit(group);
    fixedAmountEdit->setFixedSize(scaledPx(60), scaledPx(25));
    settingControls.insert(fixedAmountKey, fixedAmountEdit);
    // This box sits in the page's top bar, not in the group, so the ClickOnly loop below does not
    // reach it; the constructor has treated it already.
    settingControls.insert(realTradeKey, realTradeBox);

    goodMoodButton = new SmoothRadioButton(QStringLiteral("好"), group);
    badMoodButton = new SmoothRadioButton(QStringLiteral("差"), group);
    poolScopeButton = new SmoothRadioButton(QStringLiteral("自选池"), group);
    marketScopeButton = new SmoothRadioButton(QStringLiteral("全市场"), group);
    // Two exclusive pairs in one group box.
    auto *moodGroup = new QButtonGroup(group);
    // A QButtonGroup is exclusive by default, so checking one button unchecks its partner and
    // leaves the other pair alone. The buttons still belong to the group box.
    moodGroup->addButton(goodMoodButton);
    moodGroup->addButton(badMoodButton);
    auto *scopeGroup = new QButtonGroup(group);
    scopeGroup->addButton(poolScopeButton);
    scopeGroup->addButton(marketScopeButton);

    auto *gridA = new QGridLayout;
    gridA->addWidget(label("市场情绪：", group), 0, 0);
    gridA->addWidget(goodMoodButton, 0, 1);
    gridA->addWidget(badMoodButton, 0, 2);
    gridA->addWidget(label("买入总数：", group), 1, 0);
    gridA->addWidget(control("Trade/totalbuy"), 1, 1);
    gridA->addWidget(fixedAmountEdit, 1, 2);
    gridA->addWidget(label("猛攻时限：", group), 2, 0);
    gridA->addWidget(control("Trade/limittime"), 2, 1);
    gridA->addWidget(label("股价限制：", group), 3, 0);
    gridA->addWidget(control("Trade/maxprice"), 3, 2);
    gridA->addWidget(label("最高市值：", group), 4, 0);
    gridA->addWidget(control("Trade/maxshizhi"), 4, 2);
    gridA->addWidget(label("买入时长：", group), 5, 0);
    gridA->addWidget(control("Trade/maxbuytime"), 5, 1);

    secondSealBox = new QCheckBox(QStringLiteral("二次回封"), group);
    secondSealBox->setProperty("xSurfaceCheck", true);
    auto *gridB = new QGridLayout;
    gridB->addWidget(check("Trade/bkpaidankey", "一剑封喉"), 0, 0);
    gridB->addWidget(label("数量限制：", group), 0, 1);
    gridB->addWidget(control("Trade/bkpaidannum"), 0, 2);
    gridB->addWidget(secondSealBox, 1, 1);
    gridB->addWidget(check("Trade/fqsoubankey", "峰回路转"), 3, 0);
    gridB->addWidget(label("高度限制：", group), 3, 1);
    gridB->addWidget(control("Trade/fqsoubannum"), 3, 2);
    gridB->addWidget(check("Trade/fqhotkey", "热点"), 4, 1);
    gridB->addWidget(check("Trade/taolidigit2key", "顺势而为"), 5, 0);
    gridB->addWidget(poolScopeButton, 6, 1);
    gridB->addWidget(marketScopeButton, 6, 2);
    gridB->addWidget(label("Tarrow线阀值:", group), 7, 1);
    gridB->addWidget(control("Trade/tarrowline"), 7, 2);
    // Row 8 holds no widget; the minimum height keeps it as a gap above the next block of
    // settings.
    gridB->setRowMinimumHeight(8, scaledPx(20));
    gridB->addWidget(label("步步为盈模型", group), 9, 0);
    gridB->addWidget(label("买入时限(秒)：", group), 10, 1);
    gridB->addWidget(control("Trade/deeplimitsecs"), 10, 2);
    gridB->addWidget(label("砸反包深度：", group), 11, 1);
    QWidget *depth = control("Trade/deepdec");
    // Its width is its own hint, measured from "-10.0" in the font in use.
    depth->setFixedHeight(scaledPx(25));
    gridB->addWidget(depth, 11, 2);
    gridB->addWidget(label("砸反包限时：", group), 12, 1);
    gridB->addWidget(control("Trade/deeptime"), 12, 2);
    gridB->addWidget(label("自动仓位：", group), 13, 1);
    gridB->addWidget(control("Trade/buynums"), 13, 2);

    auto *column = new QVBoxLayout(group);
    column->addLayout(gridA);
    column->addSpacing(scaledPx(30));
    column->addLayout(gridB);
    column->addStretch();
    // The form scrolls: a wheel turn over it is no change of a value the
    // trading reads, and a switch that arms a tactic or sets the scope
    // changes only by a click.
    FocusGuard::wheelNeedsFocusBelow(group);
    // The search covers only buttons that exist by now, so it has to stay after the last one is
    // created.
    for (QAbstractButton *button : group->findChildren<QAbstractButton *>())
        ClickOnly::make(button);
    return group;
}

// Setting a control emits its change signal, so this must run before connectSettings, or loading
// would write the keys back.
void TradePage::readSettings()
{
    QSettings *stored = tradeSettings;
    // With no settings object every key counts as missing.
    const auto has = [stored](const QString &key) { return stored && stored->contains(key); };

    for (const Setting &s : settings) {
        const QString key = QLatin1String(s.key);
        QWidget *control = settingControls.value(key);
        const QVariant value = has(key) ? stored->value(key) : QVariant();
        // Text that is no number converts to 0, which is finite and so is taken as a stored 0.
        // Only Decimal rows can yield a non-finite value.
        const double v = s.kind == Kind::Decimal ? double(value.toFloat()) : double(value.toInt());
        // A missing key, or a hand-edited "nan" or "inf" that no control can
        // show: the form must not look armed while the mirror says off.
        if (!has(key) || !std::isfinite(v)) {
            s.mirror(controlValue(control));
            continue;
        }
        // The variable gets the stored number before any clamping: 5000 for Trade/maxshizhi goes
        // in as 5000 while the spin box shows its maximum, 2000.
        s.mirror(v);
        if (auto *spin = qobject_cast<QSpinBox *>(control))
            spin->setValue(int(v));
        else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control))
            spin->setValue(v);
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            box->setChecked(int(v) == 1);
    }

    // Only 1 selects 好; a missing key gives 0 and selects 差.
    const int sentiment = has(sentimentKey) ? stored->value(sentimentKey).toInt() : 0;
    tradeSentiment = sentiment;
    (sentiment == 1 ? goodMoodButton : badMoodButton)->setChecked(true);
    const int scope = has(scopeKey) ? stored->value(scopeKey).toInt() : 0;
    tradeTarrowlineScope = scope;
    (scope == 1 ? marketScopeButton : poolScopeButton)->setChecked(true);

    // Set directly because the box's toggled signal is connected to setRealTrade only later in the
    // constructor.
    realTradeOn = has(realTradeKey) && stored->value(realTradeKey).toInt() == 1;
    realTradeBox->setChecked(realTradeOn);
    // The close writes the field back; it starts from the stored value so a
    // run that never touched it keeps the user's amount.
    if (has(fixedAmountKey))
        fixedAmountEdit->setText(stored->value(fixedAmountKey).toString());
}

void TradePage::connectSettings()
{
    for (const Setting &s : settings) {
        const QString key = QLatin1String(s.key);
        QWidget *control = settingControls.value(key);
        // Captured by value, since the lambda outlives the loop. Variable and key are both set
        // from the same v.
        const auto write = [key, mirror = s.mirror, text = s.text](double v) {
            mirror(v);
            writeSetting(key, text(v));
        };
        // QOverload picks the numeric signal where valueChanged also has a text form. Spin boxes
        // track the keyboard by default, so typing 150 into a field of 0 to 240 can report 1, 15
        // and 150, each written at once.
        if (auto *spin = qobject_cast<QSpinBox *>(control))
            connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, write);
        else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control))
            connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, write);
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            connect(box, &QCheckBox::toggled, this, [write](bool on) { write(on ? 1 : 0); });
    }

    // Uses clicked, not toggled: setChecked does not emit it, and toggled would also fire for the
    // button losing its check.
    const auto pair = [this](QAbstractButton *one, QAbstractButton *zero, const QString &key,
                             void (*mirror)(int)) {
        connect(one, &QAbstractButton::clicked, this, [key, mirror] {
            mirror(1);
            writeSetting(key, QStringLiteral("1"));
        });
        connect(zero, &QAbstractButton::clicked, this, [key, mirror] {
            mirror(0);
            writeSetting(key, QStringLiteral("0"));
        });
    };
    pair(goodMoodButton, badMoodButton, sentimentKey, [](int v) { tradeSentiment = v; });
    // The button standing for 1 comes first, so the order here is the reverse of the one on
    // screen.
    pair(marketScopeButton, poolScopeButton, scopeKey, [](int v) { tradeTarrowlineScope = v; });
}

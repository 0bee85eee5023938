/*
 * Builds the 样式, 市场, 通信 and 关于 pages and carries each change of their controls to the settings,
 * the program-wide values and the charts. Controls receive their start values before their
 * handlers are connected; the skin, font and scale handlers wait for connectStyleControls, which
 * finds the controls by object name. Font and scale go through storeSetting, which checks the file
 * and reports a failure, whereas the other keys written here are simply set. A skin change is
 * signalled to the main window, and the icon tint and link colour follow from the event loop.
 */
#include "configpage.h"

#include "chartview.h"
#include "clickonly.h"
#include "globals.h"
#include "prompts.h"
#include "serverendpoints.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Indexed by the skin number, which is also the radio's id in skinGroup: 0 light, 1 dark, 2 gray.
// Reordering this list would load the wrong sheet for a skin.
const QString skinSheets[3] = {QStringLiteral(":/uiQss_light.qss"), QStringLiteral(":/uiQss_dark.qss"),
                               QStringLiteral(":/uiQss_gray.qss")};

// The watermark keys, in the order they are written.
const QString wmShowName = QStringLiteral("Setup/StockWatermarkShowName");
const QString wmShowCode = QStringLiteral("Setup/StockWatermarkShowCode");
const QString wmNameSize = QStringLiteral("Setup/StockWatermarkNameSize");
const QString wmCodeSize = QStringLiteral("Setup/StockWatermarkCodeSize");
const QString wmOpacity = QStringLiteral("Setup/StockWatermarkOpacity");
// What the charts draw without a stored opacity; the page shows the same.
const int wmDefaultOpacity = 22;

// The fallback serves both a missing key and a missing settings object, so the pages can be built
// without tradeSettings.
QVariant tradeValue(const QString &key, const QVariant &fallback)
{
    return tradeSettings ? tradeSettings->value(key, fallback) : fallback;
}

// Unlike storeSetting, this neither syncs nor tells the user of a failure, and without
// tradeSettings the value is dropped silently.
void writeTrade(const QString &key, const QVariant &value)
{
    if (tradeSettings)
        tradeSettings->setValue(key, value);
}

// The maximum also selects the minimum: 80, used for the opacity, starts at 4, and other maxima
// start at 0, which the size boxes show as 自动. A stored name size of 200 therefore appears as 160
// and a stored opacity of 0 as 4. Changing the opacity's maximum would also change its lower
// limit.
QSpinBox *watermarkSpin(int maximum, int value, int minWidth, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(maximum == 80 ? 4 : 0, maximum);
    spin->setMinimumWidth(minWidth);
    spin->setValue(std::clamp(value, spin->minimum(), maximum));
    return spin;
}

} // namespace

// ---------------------------------------------------------------------------
// 样式

void ConfigPage::buildStylePage(QVBoxLayout *page)
{
    // The layout was created on the page widget, so its parent is the page itself and owns the
    // boxes made below.
    QWidget *host = page->parentWidget();

    auto *skinBox = new QGroupBox(QStringLiteral("皮肤"), host);
    auto *skinGrid = new QGridLayout(skinBox);
    auto *skinGroup = new QButtonGroup(skinBox);
    skinGroup->setObjectName(QStringLiteral("skinGroup"));
    // The order is the one on screen, the number is the skin's id: the first radio stands for skin
    // 1, not 0. The ids must stay valid indexes of skinSheets.
    const struct { const char *label; int skin; } skins[] = {{"经典红黑", 1}, {"淡雅深灰", 2}, {"象牙白", 0}};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(skins[i].label), skinBox);
        radio->setChecked(skinIndex == skins[i].skin);
        skinGroup->addButton(radio, skins[i].skin);
        skinGrid->addWidget(radio, 0, i);
    }
    // The empty column after the radios takes the spare width and keeps them together on the left.
    skinGrid->setColumnStretch(3, 1);
    page->addWidget(skinBox);

    auto *fontBox = new QGroupBox(QStringLiteral("字体"), host);
    auto *fontGrid = new QGridLayout(fontBox);
    auto *fontGroup = new QButtonGroup(fontBox);
    fontGroup->setObjectName(QStringLiteral("fontGroup"));
    // The modes are stored numbers, not ranks: 较小 is 3 although it comes first. No radio is ticked
    // here; connectStyleControls does that.
    const struct { const char *label; int mode; } fonts[] = {{"较小", 3}, {"正常", 0}, {"较大", 1}, {"最大", 2}};
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(fonts[i].label), fontBox);
        fontGroup->addButton(radio, fonts[i].mode);
        fontGrid->addWidget(radio, 0, i);
    }
    fontGrid->addWidget(new QLabel(QStringLiteral("缩放因子："), fontBox), 1, 0);
    auto *scaleSpin = new QDoubleSpinBox(fontBox);
    scaleSpin->setObjectName(QStringLiteral("scaleFactorSpin"));
    scaleSpin->setRange(0.5, 1.5);
    scaleSpin->setSingleStep(0.05);
    scaleSpin->setDecimals(2);
    scaleSpin->setMaximumWidth(std::max(m.wideW + 10, 80));
    // "nan" in the file reads as a number that is not finite: unset.
    const double storedScale = tradeValue(QStringLiteral("Setup/scalefactor"), 1.0).toDouble();
    // Set after the range and decimals, so the box limits and rounds it: a stored 2.0 shows as
    // 1.5. The file keeps 2.0 until an edit is finished, since no handler is connected yet.
    scaleSpin->setValue(std::isfinite(storedScale) ? storedScale : 1.0);
    fontGrid->addWidget(scaleSpin, 1, 1);
    fontGrid->setColumnStretch(4, 1);
    page->addWidget(fontBox);

    auto *wmBox = new QGroupBox(QStringLiteral("股票名称水印"), host);
    auto *wmGrid = new QGridLayout(wmBox);
    const int spinWidth = std::max(m.wideW + 10, 80);
    watermarkNameCheck = new QCheckBox(QStringLiteral("名称"), wmBox);
    watermarkNameCheck->setChecked(tradeValue(wmShowName, true).toBool());
    watermarkCodeCheck = new QCheckBox(QStringLiteral("代码"), wmBox);
    watermarkCodeCheck->setChecked(tradeValue(wmShowCode, true).toBool());
    watermarkNameSizeSpin = watermarkSpin(160, tradeValue(wmNameSize, 0).toInt(), spinWidth, wmBox);
    // The special text replaces the number at the box's minimum, so 自动 is the stored value 0.
    watermarkNameSizeSpin->setSpecialValueText(QStringLiteral("自动"));
    watermarkCodeSizeSpin = watermarkSpin(120, tradeValue(wmCodeSize, 0).toInt(), spinWidth, wmBox);
    watermarkCodeSizeSpin->setSpecialValueText(QStringLiteral("自动"));
    watermarkOpacitySpin = watermarkSpin(80, tradeValue(wmOpacity, wmDefaultOpacity).toInt(), spinWidth, wmBox);
    watermarkOpacitySpin->setSuffix(QStringLiteral("%"));
    wmGrid->addWidget(watermarkNameCheck, 0, 0);
    wmGrid->addWidget(watermarkCodeCheck, 0, 1);
    wmGrid->addWidget(new QLabel(QStringLiteral("名称大小："), wmBox), 1, 0);
    wmGrid->addWidget(watermarkNameSizeSpin, 1, 1);
    wmGrid->addWidget(new QLabel(QStringLiteral("代码大小："), wmBox), 2, 0);
    wmGrid->addWidget(watermarkCodeSizeSpin, 2, 1);
    wmGrid->addWidget(new QLabel(QStringLiteral("透明度："), wmBox), 3, 0);
    wmGrid->addWidget(watermarkOpacitySpin, 3, 1);
    wmGrid->setColumnStretch(2, 1);
    page->addWidget(wmBox);
    // Start values are in: from here on a change writes.
    connect(watermarkNameCheck, &QCheckBox::toggled, this, &ConfigPage::saveWatermarkSettings);
    connect(watermarkCodeCheck, &QCheckBox::toggled, this, &ConfigPage::saveWatermarkSettings);
    for (QSpinBox *spin : {watermarkNameSizeSpin, watermarkCodeSizeSpin, watermarkOpacitySpin})
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &ConfigPage::saveWatermarkSettings);

    page->addWidget(buildColorSchemeGroup());
    // Each return to this page refreshes the scheme list and selects the active scheme again. This
    // relies on navList existing before the pages are built.
    connect(navList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row == StyleRow) {
            refreshColorSchemeList();
            selectActiveColorScheme();
        }
    });
    // Needed once here as well, because the handler above acts only when the row changes.
    refreshColorSchemeList();
    selectActiveColorScheme();
    page->addStretch();
}

// The groups and the scale box are locals of buildStylePage, so they are found again by object
// name. This must run after that method, and a name changed in only one of the two places would
// leave the control unconnected without any error.
void ConfigPage::connectStyleControls()
{
    // buttonClicked comes from a user's click and not from setChecked, and it also comes when the
    // chosen radio is clicked again, which applies the skin once more.
    if (auto *skinGroup = findChild<QButtonGroup *>(QStringLiteral("skinGroup")))
        connect(skinGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &ConfigPage::onSkinClicked);
    if (auto *fontGroup = findChild<QButtonGroup *>(QStringLiteral("fontGroup"))) {
        // Any mode other than 1, 2, 3 is "正常".
        const int mode = (fontSizeMode >= 1 && fontSizeMode <= 3) ? fontSizeMode : 0;
        if (QAbstractButton *radio = fontGroup->button(mode)) {
            const QSignalBlocker block(radio);
            radio->setChecked(true);
        }
        // Re-clicking the radio that is on changes nothing: only a radio
        // that turns on writes.
        connect(fontGroup, QOverload<int, bool>::of(&QButtonGroup::buttonToggled), this,
                [this](int id, bool on) {
                    if (on)
                        onFontChosen(id);
                });
    }
    // editingFinished comes on Return or when the focus leaves, not at each step, so passing from
    // 1.00 to 1.20 with the arrows does not write and open a message four times.
    if (auto *scaleSpin = findChild<QDoubleSpinBox *>(QStringLiteral("scaleFactorSpin")))
        connect(scaleSpin, &QDoubleSpinBox::editingFinished, this, &ConfigPage::onScaleEditingFinished);
}

// Skin must be 0 to 2, as it indexes skinSheets unchecked; the ids given in buildStylePage
// guarantee this for clicks. The colours are applied before the signal, so whoever handles
// changeskin already runs with the new ones.
void ConfigPage::onSkinClicked(int skin)
{
    applySkinColors(skin);
    emit changeskin(skinSheets[skin]);
    // The new sheet changes the palette first; the tint and the link follow it.
    QTimer::singleShot(0, this, [this] {
        refreshNavIcons();
        refreshAboutLink();
    });
}

void ConfigPage::refreshAboutLink()
{
    // Qt colours a link as it reads the text: read it again in the link
    // colour of the skin now in force.
    auto *about = findChild<QLabel *>(QStringLiteral("aboutText"));
    // The label is found by the name buildAboutPage gives it; without it there is nothing to
    // redraw.
    if (!about)
        return;
    const QString text = about->text();
    // The clearing is needed: QLabel ignores a setText with the text it already holds, and the
    // link would keep its old colour.
    about->clear();
    about->setText(text);
}

// Stores the mode for the next start and leaves fontSizeMode alone. The text shown afterwards
// depends on the mode, with 0 handled by the default case.
void ConfigPage::onFontChosen(int mode)
{
    if (!tradeSettings)
        return;
    const QString key = QStringLiteral("Setup/fontsize");
    // Read before the write, because it is the mode to return to. If the key is absent,
    // fontSizeMode stands in, as it did when the radio was first ticked.
    const int before = tradeSettings->value(key, QString::number(fontSizeMode)).toInt();
    if (!storeSetting(tradeSettings, key, QString::number(mode), QStringLiteral("字体设置"))) {
        // The radio shows what the next start will use.
        auto *fontGroup = findChild<QButtonGroup *>(QStringLiteral("fontGroup"));
        // With "1" stored and 3 refused by the file, storeSetting has put "1" back and the radio
        // returns to 较大. A stored number outside 1 to 3 ticks 正常.
        if (QAbstractButton *radio = fontGroup ? fontGroup->button(before >= 1 && before <= 3 ? before : 0) : nullptr) {
            // Here the group is blocked, since its buttonToggled would call this method again and
            // store the old mode a second time.
            const QSignalBlocker block(fontGroup);
            radio->setChecked(true);
        }
        return;
    }
    QString text;
    switch (mode) {
    case 3: text = QStringLiteral("设置较小字体，重启软件才能生效！"); break;
    case 1: text = QStringLiteral("设置较大字体，重启软件才能生效！"); break;
    case 2: text = QStringLiteral("设置最大字体，重启软件才能生效！"); break;
    default: text = QStringLiteral("恢复正常字体，重启软件才能生效！"); break;
    }
    Prompts::instance().information(this, QStringLiteral("提示"), text);
}

void ConfigPage::onScaleEditingFinished()
{
    // The message box takes the focus, which finishes the editing a second
    // time: one Return is one write and one message.
    if (scaleMessageShowing || !tradeSettings)
        return;
    auto *scaleSpin = findChild<QDoubleSpinBox *>(QStringLiteral("scaleFactorSpin"));
    if (!scaleSpin)
        return;
    // Set before storeSetting and not just before the message, because the warning for a failed
    // write opens a box too and would finish the editing again.
    scaleMessageShowing = true;
    if (storeSetting(tradeSettings, QStringLiteral("Setup/scalefactor"), scaleSpin->value(), QStringLiteral("缩放因子")))
        Prompts::instance().information(this, QStringLiteral("提示"), QStringLiteral("设置缩放因子，重启软件才能生效！"));
    scaleMessageShowing = false;
}

// Any of the five controls leads here and all five keys are written together, so the stored set
// always matches the page. A control that does not exist contributes its default: shown, size 0,
// or wmDefaultOpacity.
void ConfigPage::saveWatermarkSettings()
{
    if (!tradeSettings)
        return;
    tradeSettings->setValue(wmShowName, watermarkNameCheck ? watermarkNameCheck->isChecked() : true);
    tradeSettings->setValue(wmShowCode, watermarkCodeCheck ? watermarkCodeCheck->isChecked() : true);
    tradeSettings->setValue(wmNameSize, watermarkNameSizeSpin ? watermarkNameSizeSpin->value() : 0);
    tradeSettings->setValue(wmCodeSize, watermarkCodeSizeSpin ? watermarkCodeSizeSpin->value() : 0);
    tradeSettings->setValue(wmOpacity, watermarkOpacitySpin ? watermarkOpacitySpin->value() : wmDefaultOpacity);
    // Runs after the last write, so the charts are restyled when all five keys hold their new
    // values.
    ChartView::applyWatermarkToAll();
}

// ---------------------------------------------------------------------------
// 市场

void ConfigPage::buildMarketPage(QVBoxLayout *page)
{
    QWidget *host = page->parentWidget();
    auto *marketBox = new QGroupBox(QStringLiteral("市场"), host);
    auto *grid = new QGridLayout(marketBox);

    grid->addWidget(new QLabel(QStringLiteral("科创板："), marketBox), 0, 0);
    auto *starCheck = new QCheckBox(QStringLiteral("打开"), marketBox);
    starCheck->setObjectName(QStringLiteral("starBoardCheck"));
    // The flag is a number and only 1 counts as open; any other value leaves the box unticked.
    starCheck->setChecked(starMarketEnabled == 1);
    // It decides whether STAR stocks enter the scanner's lists: a click
    // switches it, never a key.
    ClickOnly::make(starCheck);
    grid->addWidget(starCheck, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("单池最大加载："), marketBox), 2, 0);
    auto *poolSpin = new QSpinBox(marketBox);
    poolSpin->setObjectName(QStringLiteral("poolLimitSpin"));
    poolSpin->setRange(1, 10000);
    poolSpin->setSuffix(QStringLiteral(" 只"));
    poolSpin->setFixedHeight(m.rowH);
    poolSpin->setMinimumWidth(std::max(int(m.factor * 120), 100));
    // A missing key gives 100. Text that is no number reads as 0 and is raised to 1, and 20000 is
    // cut to 10000.
    poolSpin->setValue(std::clamp(tradeValue(QStringLiteral("Setup/FavoritePoolMaxLoadCount"), 100).toInt(), 1, 10000));
    grid->addWidget(poolSpin, 2, 1);

    auto *tdxMarkCheck = new QCheckBox(QStringLiteral("同步通达信标签"), marketBox);
    tdxMarkCheck->setObjectName(QStringLiteral("tdxMarkCheck"));
    tdxMarkCheck->setChecked(tdxMarkSyncEnabled);
    grid->addWidget(tdxMarkCheck, 3, 0, 1, 2);

    // Shares this grid and fills the rows left free above, so a control added here must not take a
    // row that method uses.
    buildMaintenanceRows(grid);
    grid->setColumnStretch(2, 1);
    page->addWidget(marketBox);
    buildTacticGroup(page);
    page->addStretch();

    // Connected only after all boxes have their start values; earlier, setChecked and setValue
    // would write the settings while the page is being built.
    connect(starCheck, &QCheckBox::stateChanged, this, [](int state) {
        const int on = state != Qt::Unchecked ? 1 : 0;
        starMarketEnabled = on;
        // Stored as the text "0" or "1", the same number the program-wide flag holds.
        writeTrade(QStringLiteral("Setup/openkc"), QString::number(on));
    });
    // valueChanged comes while the user types: entering 250 in an emptied box passes through 2, 25
    // and 250, and each one is stored and announced.
    connect(poolSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &ConfigPage::setFavoritePoolLoadLimit);
    connect(tdxMarkCheck, &QCheckBox::toggled, this, [](bool on) {
        tdxMarkSyncEnabled = on;
        writeTrade(QStringLiteral("Setup/tdxmark"), on);
    });
}

void ConfigPage::setFavoritePoolLoadLimit(int value)
{
    // The spin box already keeps this range, but the method is public and may be given any number:
    // 0 becomes 1. File and signal get the same limited value, and the signal is sent even when
    // there are no settings to write to.
    const int limit = std::clamp(value, 1, 10000);
    writeTrade(QStringLiteral("Setup/FavoritePoolMaxLoadCount"), limit);
    emit favoritePoolLoadLimitChanged(limit);
}

// ---------------------------------------------------------------------------
// 通信

void ConfigPage::buildChatPage(QVBoxLayout *page)
{
    // Kept in a member because the main window shows the group again for a logged-in user when
    // this page is opened.
    chatGroup = new QGroupBox(QStringLiteral("软件使用交流区"), page->parentWidget());
    auto *layout = new QVBoxLayout(chatGroup);
    layout->setContentsMargins(5, 10, 5, 5);
    layout->setSpacing(5);

    chatDisplay = new QTextEdit(chatGroup);
    chatDisplay->setObjectName(QStringLiteral("textEdit_chatroom"));
    // The sheet selects the box by its object name, so the name and the selector have to change
    // together.
    chatDisplay->setStyleSheet(QStringLiteral("QTextEdit#textEdit_chatroom {    font-family: 'JetBrains Mono','Microsoft "
                                              "YaHei','SimSun';    font-size: 12pt;}"));
    QTextBlockFormat block;
    block.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(chatDisplay->document());
    // Applied while the document is still empty, so its first block has the 150 percent line
    // height before any message arrives.
    cursor.setBlockFormat(block);
    chatDisplay->setReadOnly(true);
    chatDisplay->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Uses factor, which is at least 1, so the display is never allowed below 500 by 500 pixels
    // even at a small UI scale.
    chatDisplay->setMinimumSize(int(m.factor * 500), int(m.factor * 500));
    layout->addWidget(chatDisplay, 1);

    chatInput = new QTextEdit(chatGroup);
    chatInput->setObjectName(QStringLiteral("chatInput"));
    // Pasted text loses its formatting, which fits the sending side: both ways out of this box
    // read toPlainText.
    chatInput->setAcceptRichText(false);
    chatInput->setFixedHeight(100);
    chatInput->setMaximumWidth(int(m.factor * 500));
    // Lets eventFilter see each key before the edit does; without it Return would only start a new
    // line.
    chatInput->installEventFilter(this);
    layout->addWidget(chatInput);

    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *soundCheck = new QCheckBox(QStringLiteral("提示音"), chatGroup);
    soundCheck->setObjectName(QStringLiteral("tipSoundCheck"));
    soundCheck->setChecked(tipSoundEnabled == 1);
    row->addWidget(soundCheck);
    auto *sendButton = new QPushButton(QStringLiteral("发送"), chatGroup);
    sendButton->setObjectName(QStringLiteral("redbutton"));
    sendButton->setFixedSize(m.wideW, m.rowH);
    row->addWidget(sendButton);
    layout->addLayout(row);
    page->addWidget(chatGroup, 1);

    connect(soundCheck, &QCheckBox::stateChanged, this, [](int state) {
        tipSoundEnabled = state != Qt::Unchecked ? 1 : 0;
        writeTrade(QStringLiteral("Setup/tipsound"), QString::number(tipSoundEnabled));
    });
    // Sends the same way as Return in the input. An empty text is emitted too, as neither path
    // checks it.
    connect(sendButton, &QPushButton::clicked, this, [this] { emit sendchats(chatInput->toPlainText()); });
}

// ---------------------------------------------------------------------------
// 关于

QString ConfigPage::siteUrl()
{
    return serverEndpoints.siteBase;
}

QString ConfigPage::aboutText(const QString &version)
{
    // The address is escaped once and used twice, as link target and as visible text, because arg
    // replaces both %1 marks.
    const QString site = siteUrl().toHtmlEscaped();
    // The label reads this as rich text, so a "<" in the version must be escaped or it would be
    // taken for markup. Version and address are filled into separate strings, so a percent mark in
    // the version cannot catch the address.
    return QStringLiteral("软件版本 %1<br><br>「Velora」 · 让每一次学习，都成为振翅的力量。<br><br><br>股市规律学习与训练工具<br><br>官网: ")
               .arg(version.toHtmlEscaped())
           + QStringLiteral("<a href=\"%1\">%1</a>").arg(site);
}

void ConfigPage::buildAboutPage(QVBoxLayout *page)
{
    QWidget *host = page->parentWidget();
    auto *title = new QLabel(QStringLiteral("Velora·Lumora|行情笔记"), host);
    title->setObjectName(QStringLiteral("aboutTitle"));
    page->addWidget(title);
    // The installed version: Setup/ver, else the version this build carries.
    QString version = tradeValue(QStringLiteral("Setup/ver"), QString()).toString();
    // A stored version of nothing but blanks counts as missing; otherwise the text is shown as
    // stored, not trimmed.
    if (version.trimmed().isEmpty())
        version = QStringLiteral(KELVANE_VERSION_TEXT);
    auto *about = new QLabel(aboutText(version), host);
    // refreshAboutLink searches for this name after a skin change.
    about->setObjectName(QStringLiteral("aboutText"));
    about->setWordWrap(true);
    about->setTextFormat(Qt::RichText);
    about->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // The label opens the link through the desktop itself, so no handler for linkActivated is
    // needed.
    about->setOpenExternalLinks(true);
    page->addWidget(about);
    page->addStretch();
}

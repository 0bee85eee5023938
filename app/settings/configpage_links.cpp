/*
 * Builds the settings page's groups for linking, navigation plug-ins, maintenance and tactic
 * names, and turns their clicks into stored settings. Builders load start values into the widgets
 * before connecting the toggles, so filling a page writes nothing back. Handlers update a global,
 * write the matching key through tradeSettings, and often emit a signal that lets the rest of the
 * program act. Heavier jobs, such as clearing stocks, are only requested by signal.
 * connectButtons() uses buttons the builders create, so it has to run after them, as does
 * fillLinkValues().
 */
#include "configpage.h"

#include "globals.h"
#include "imageresources.h"
#include "lightfiledialog.h"
#include "prompts.h"
#include "stockdll.h"
#include "tablesort.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSignalBlocker>

// The 联动 and 导航 pages, the maintenance buttons and the tactic names.

namespace {

// One key serves all three plug-in windows, so the folder used for one is where the next file
// dialog opens for another.
const QString lastHtmlDirKey = QStringLiteral("LastDir/HTML");

// Gives the fallback both when the key is absent and when tradeSettings is null, so the page can
// be built without a settings store.
QVariant tradeValue(const QString &key, const QVariant &fallback)
{
    return tradeSettings ? tradeSettings->value(key, fallback) : fallback;
}

// Without a settings store the write is dropped silently. Callers change their globals separately,
// so a choice then still holds for the running program.
void writeTrade(const QString &key, const QVariant &value)
{
    if (tradeSettings)
        tradeSettings->setValue(key, value);
}

// Windows count from 0 in the code and from 1 in the stored keys: window 0 is kept under
// Custom/customweb1.
QString pluginSourceKey(int window)
{
    return QStringLiteral("Custom/customweb%1").arg(window + 1);
}

// Returns the global itself, so callers can assign through the call. Every value other than 0 and
// 1 lands on the third flag; callers pass 0 to 2.
bool &pluginChangedFlag(int window)
{
    switch (window) {
    case 0: return customWeb1Changed;
    case 1: return customWeb2Changed;
    default: return customWeb3Changed;
    }
}

// The layout radios: label, stored Custom/plugstyle, preview picture.
struct LayoutChoice
{
    // The label holds Chinese text and must be read as UTF-8, while the preview path is plain
    // ASCII and is read as Latin-1.
    const char *label;
    // This number is the stored value, the button id in the layout group and the suffix of the
    // radio's object name, so changing one alters what saved settings mean.
    int style;
    const char *preview;
};
// The order here is the order on screen. Style numbers and picture numbers do not match: style 2
// shows style1.png and style 1 shows style3.png, so look a picture up through the table and never
// build its name from the style.
const LayoutChoice layoutChoices[] = {
    {"两列", 2, ":/images/style1.png"},
    {"三列", 3, ":/images/style2.png"},
    {"两横一列", 1, ":/images/style3.png"},
};

// An unknown style gives an empty path, which loads as a null pixmap and so clears the preview
// label.
QString previewFor(int style)
{
    for (const LayoutChoice &choice : layoutChoices) {
        if (choice.style == style)
            return QString::fromLatin1(choice.preview);
    }
    return QString();
}

QPushButton *smallButton(const QString &text, const ConfigPage::Metrics &m, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Many buttons carry this same object name, so it cannot be used to find one particular
    // button; the members or local pointers do that.
    button->setObjectName(QStringLiteral("redbutton"));
    button->setMaximumSize(m.btnW, m.rowH);
    return button;
}

// A folder as the program keeps it: with one trailing "/".
QString withTrailingSlash(const QString &folder)
{
    // "D:/quotes" becomes "D:/quotes/", while a drive root such as "D:/" already ends in a slash
    // and stays as it is. An empty folder would turn into "/", so the caller sorts that case out
    // first.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// ---------------------------------------------------------------------------
// 联动

void ConfigPage::buildLinkPage(QVBoxLayout *page)
{
    QWidget *host = page->parentWidget();

    auto *targetBox = new QGroupBox(QStringLiteral("联动目标"), host);
    auto *targetGrid = new QGridLayout(targetBox);
    linkServerIpEdit = new QLineEdit(targetBox);
    linkServerIpEdit->setObjectName(QStringLiteral("linkServerIpEdit"));
    linkServerIpEdit->setMaximumSize(int(m.factor * 150), m.rowH);
    // The hint appears only while no address is stored; otherwise the stored address is the
    // editable text.
    if (linkServerIp.isEmpty())
        linkServerIpEdit->setPlaceholderText(QStringLiteral("局域网联动服务器IP"));
    else
        linkServerIpEdit->setText(linkServerIp);
    lanLinkCheck = new QCheckBox(QStringLiteral("局域网"), targetBox);
    lanLinkCheck->setObjectName(QStringLiteral("lanLinkCheck"));
    lanLinkCheck->setChecked(lanLinkEnabled);
    targetGrid->addWidget(linkServerIpEdit, 0, 0);
    targetGrid->addWidget(lanLinkCheck, 0, 1);
    targetGrid->setColumnStretch(2, 1);
    page->addWidget(targetBox);

    auto *settingsBox = new QGroupBox(QStringLiteral("联动设置"), host);
    auto *settingsGrid = new QGridLayout(settingsBox);
    settingsGrid->addWidget(new QLabel(QStringLiteral("第三方行情软件目录："), settingsBox), 0, 0, 1, 2);
    tdxDirEdit = new QLineEdit(settingsBox);
    tdxDirEdit->setObjectName(QStringLiteral("tdxDirEdit"));
    // Read-only because the folder may change only through the picker, which adds the trailing
    // slash and updates the stored path along with the text.
    tdxDirEdit->setReadOnly(true);
    tdxDirEdit->setMaximumSize(int(m.factor * 400), m.rowH);
    tdxDirButton = smallButton(QStringLiteral("选择"), m, settingsBox);
    settingsGrid->addWidget(tdxDirEdit, 1, 0);
    settingsGrid->addWidget(tdxDirButton, 1, 1);
    auto *driveCheck = new QCheckBox(QStringLiteral("反向驱动图表（默认关闭）"), settingsBox);
    driveCheck->setObjectName(QStringLiteral("tdxDriveCheck"));
    driveCheck->setToolTip(QStringLiteral("默认关闭，不需要修改！"));
    // This box has no global behind it: its start state comes straight from the settings, and
    // toggling it later only writes the key, with no signal.
    driveCheck->setChecked(tradeValue(QStringLiteral("Setup/tdxChartDriveEnabledStartup"), false).toBool());
    settingsGrid->addWidget(driveCheck, 2, 0, 1, 2);
    settingsGrid->setColumnStretch(2, 1);
    page->addWidget(settingsBox);

    auto *quoteBox = new QGroupBox(QStringLiteral("第三方行情接口"), host);
    auto *quoteGrid = new QGridLayout(quoteBox);
    thirdProgramCheck = new QCheckBox(QStringLiteral("启动"), quoteBox);
    thirdProgramCheck->setObjectName(QStringLiteral("thirdProgramCheck"));
    // The flag is a number, and only 1 counts as on; any other stored value shows the box
    // unticked.
    thirdProgramCheck->setChecked(thirdProgramEnabled == 1);
    quoteGrid->addWidget(thirdProgramCheck, 0, 0);
    quoteGrid->addWidget(new QLabel(QStringLiteral("行情接口驱动目录："), quoteBox), 1, 0, 1, 2);
    driverDirEdit = new QLineEdit(quoteBox);
    driverDirEdit->setObjectName(QStringLiteral("driverDirEdit"));
    driverDirEdit->setReadOnly(true);
    driverDirEdit->setMaximumSize(int(m.factor * 400), m.rowH);
    driverDirButton = smallButton(QStringLiteral("选择"), m, quoteBox);
    quoteGrid->addWidget(driverDirEdit, 2, 0);
    quoteGrid->addWidget(driverDirButton, 2, 1);
    quoteGrid->setColumnStretch(1, 1);
    page->addWidget(quoteBox);
    page->addStretch();

    // Start states are in: from here on a change writes.
    connect(lanLinkCheck, &QCheckBox::toggled, this, [this](bool on) {
        // Editing the address alone stores nothing. It is read from the box at the moment the
        // check box is toggled, and is in the global before linktosrv goes out.
        lanLinkEnabled = on;
        // As typed: the main window trims it when it connects, and an
        // address is kept even when switching off, to be corrected later.
        linkServerIp = linkServerIpEdit->text();
        writeTrade(QStringLiteral("Setup/linksrvip"), linkServerIp);
        emit linktosrv(on);
    });
    connect(driveCheck, &QCheckBox::toggled, this,
            [](bool on) { writeTrade(QStringLiteral("Setup/tdxChartDriveEnabledStartup"), on); });
    connect(thirdProgramCheck, &QCheckBox::toggled, this, &ConfigPage::setThirdPartyProgramEnabled);
    // The box was ticked before its handler was connected, so the handler did not run for the
    // start state. The link is requested here instead, and the signal reaches only receivers
    // connected before this page is built.
    if (lanLinkEnabled)
        emit linktosrv(true);
}

// Fills the two folder boxes, which buildLinkPage() leaves empty. It dereferences both, so the
// page must exist first.
void ConfigPage::fillLinkValues()
{
    tdxDirEdit->setText(tdxDirPath.value());
    driverDirEdit->setText(quoteDriverDirPath.value());
}

void ConfigPage::chooseTdxDir()
{
    // An empty result means the picker was cancelled; the box and the stored path then both keep
    // their old value.
    const QString path = chooseFolderFor(tdxDirEdit);
    if (!path.isEmpty())
        tdxDirPath = path;
}

// Choosing a folder does not look for the driver in it. That check runs when the interface box is
// ticked, against the path stored here.
void ConfigPage::chooseDriverDir()
{
    const QString path = chooseFolderFor(driverDirEdit);
    if (!path.isEmpty())
        quoteDriverDirPath = path;
}

// Shared by both folder buttons. It updates the visible box itself and returns the path with its
// slash, or an empty string on cancel; storing the path is left to the caller, which knows which
// setting it belongs to.
QString ConfigPage::chooseFolderFor(QLineEdit *edit)
{
    const QString folder = getExistingDirectoryLight(this, QStringLiteral("Select Directory"), QString(),
                                                     QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return QString();
    // The readers append file names straight to the folder.
    const QString path = withTrailingSlash(folder);
    Prompts::instance().information(this, QStringLiteral("选择目录"), QStringLiteral("选中目录为: ") + path);
    edit->setText(path);
    return path;
}

void ConfigPage::setThirdPartyProgramEnabled(bool on)
{
    // Only switching on needs the driver file to be present. Switching off must work even if the
    // folder has since been emptied or moved.
    if (on && !QFileInfo(StockDllLibrary::pathIn(quoteDriverDirPath.value())).isFile()) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("当前第三方行情接口目录下无法找到行情驱动程序"));
        // Unticking the box would otherwise call this method again with false, and that run would
        // turn realtime off, write both keys and emit thirdPartyProgramChanged(false) for
        // something that was never on.
        const QSignalBlocker block(thirdProgramCheck);
        thirdProgramCheck->setChecked(false);
        return;
    }
    thirdProgramEnabled = on ? 1 : 0;
    writeTrade(QStringLiteral("Setup/thirdprograme"), thirdProgramEnabled);
    if (on) {
        emit thirdPartyProgramChanged(true);
        // The page neither starts 网际风 nor connects to it.
        Prompts::instance().information(this, QStringLiteral("提示"),
                                        QStringLiteral("已检测到行情驱动接口，请手动启动程序，然后在市场页面点击连接行情"));
        return;
    }
    // Realtime quotes depend on the interface, so they go off with it. The branch for switching on
    // does not set this back. Both globals are settled before the signal, so receivers read the
    // new state.
    wjfRealtimeEnabled = false;
    writeTrade(QStringLiteral("Setup/chartUseWjfRealtime"), false);
    emit thirdPartyProgramChanged(false);
}

// ---------------------------------------------------------------------------
// 导航

void ConfigPage::buildNavPage(QVBoxLayout *page)
{
    // Comes before any ":/images/" preview is loaded further down.
    initImageResources();
    QWidget *host = page->parentWidget();

    auto *pluginBox = new QGroupBox(QStringLiteral("插件"), host);
    auto *pluginGrid = new QGridLayout(pluginBox);
    pluginGrid->setHorizontalSpacing(10);
    pluginGrid->setVerticalSpacing(8);
    // Each window takes three grid rows for label, path and buttons, so the windows start at rows
    // 0, 3 and 6. The loop also creates web2ChartCheck, which is connected at the end of this
    // method.
    for (int window = 0; window < 3; ++window)
        addPluginSourceRow(pluginGrid, window, window * 3);
    page->addWidget(pluginBox);

    auto *layoutBox = new QGroupBox(QStringLiteral("布局"), host);
    auto *layoutGrid = new QGridLayout(layoutBox);
    layoutGrid->addWidget(new QLabel(QStringLiteral("窗口插件布局："), layoutBox), 0, 0);
    layoutGroup = new QButtonGroup(layoutBox);
    layoutGroup->setObjectName(QStringLiteral("layoutGroup"));
    layoutGroup->setExclusive(true);
    int column = 1;
    for (const LayoutChoice &choice : layoutChoices) {
        auto *radio = new QRadioButton(QString::fromUtf8(choice.label), layoutBox);
        radio->setObjectName(QStringLiteral("layoutRadio%1").arg(choice.style));
        // With the style as the button id, the click handler receives the value to store directly,
        // and a stored style finds its radio through button().
        layoutGroup->addButton(radio, choice.style);
        layoutGrid->addWidget(radio, 0, column++);
    }
    layoutPreview = new QLabel(layoutBox);
    layoutPreview->setObjectName(QStringLiteral("layoutPreview"));
    layoutGrid->addWidget(layoutPreview, 1, 0, 1, 2);
    // Columns 0 to 3 hold the label and the three radios. The empty column 4 takes the spare
    // width, which keeps them together on the left; a fourth layout would need this moved.
    layoutGrid->setColumnStretch(4, 1);
    // Any other stored style leaves all three off and no preview.
    if (QAbstractButton *radio = layoutGroup->button(plugStyle)) {
        radio->setChecked(true);
        showLayoutPreview(plugStyle);
    }
    page->addWidget(layoutBox);
    page->addStretch();

    // buttonClicked answers clicks and not setChecked(), so restoring the radio above stores
    // nothing. Clicking the layout that is already chosen does write and emit again.
    connect(layoutGroup, QOverload<int>::of(&QButtonGroup::buttonClicked), this, [this](int style) {
        showLayoutPreview(style);
        plugStyle = style;
        writeTrade(QStringLiteral("Custom/plugstyle"), style);
        emit navPluginConfigChanged();
    });
    connect(web2ChartCheck, &QCheckBox::toggled, this, [this](bool on) {
        web2ChartEnabled = on;
        writeTrade(QStringLiteral("Custom/web2chart"), on);
        emit navPluginConfigChanged();
    });
}

// Adds one window's label, source box and buttons at the given row and keeps the widgets under the
// window's index. The buttons are not connected here; connectButtons() does that.
void ConfigPage::addPluginSourceRow(QGridLayout *grid, int window, int row)
{
    QWidget *host = grid->parentWidget();
    grid->addWidget(new QLabel(QStringLiteral("窗口%1插件：").arg(window + 1), host), row, 0);

    QLineEdit *edit = new QLineEdit(host);
    edit->setObjectName(QStringLiteral("pluginSourceEdit%1").arg(window + 1));
    edit->setReadOnly(true);
    edit->setMaximumHeight(m.rowH);
    edit->setText(tradeValue(pluginSourceKey(window), QString()).toString());
    pluginSourceEdits[size_t(window)] = edit;
    grid->addWidget(edit, row + 1, 0, 1, 3);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    pluginLocalButtons[size_t(window)] = smallButton(QStringLiteral("本地"), m, host);
    pluginUrlButtons[size_t(window)] = smallButton(QStringLiteral("网址"), m, host);
    buttons->addWidget(pluginLocalButtons[size_t(window)]);
    buttons->addWidget(pluginUrlButtons[size_t(window)]);
    // Only the second window can show a chart instead, so only its row gets the box.
    if (window == 1) {
        web2ChartCheck = new QCheckBox(QStringLiteral("图表"), host);
        web2ChartCheck->setObjectName(QStringLiteral("web2ChartCheck"));
        // Building the row also loads the global from the settings, so web2ChartEnabled holds the
        // stored value only once this has run.
        web2ChartEnabled = tradeValue(QStringLiteral("Custom/web2chart"), false).toBool();
        web2ChartCheck->setChecked(web2ChartEnabled);
        buttons->addWidget(web2ChartCheck);
    }
    buttons->addStretch();
    grid->addLayout(buttons, row + 2, 0, 1, 3);
}

void ConfigPage::showLayoutPreview(int style)
{
    const QPixmap picture(previewFor(style));
    // The picture keeps its proportions within 120 by 100: one of 240 by 100 is shown at 120 by
    // 50. A null picture replaces the earlier preview with nothing rather than being scaled.
    layoutPreview->setPixmap(picture.isNull() ? QPixmap()
                                              : picture.scaled(120, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Makes a local page the source of one window. Cancelling leaves everything untouched. No signal
// is emitted, unlike for a layout change; the changed flag is what tells the window.
void ConfigPage::choosePluginHtml(int window)
{
    // Before the first choice there is no remembered folder, and the dialog starts in the home
    // folder.
    const QString start = tradeValue(lastHtmlDirKey, QDir::homePath()).toString();
    const QString chosen = getOpenFileNameLight(this, QStringLiteral("Select HTML File"), start,
                                                QStringLiteral("HTML Files (*.html *.htm);;All Files (*)"));
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString file = info.absoluteFilePath();
    // Remembers the folder and not the file: choosing /web/a/x.html stores /web/a for the next
    // dialog.
    writeTrade(lastHtmlDirKey, info.absolutePath());
    // Set even for the same file again: the window reloads it.
    pluginChangedFlag(window) = true;
    Prompts::instance().information(this, QStringLiteral("选择文件"), QStringLiteral("选中文件为: ") + file);
    pluginSourceEdits[size_t(window)]->setText(file);
    writeTrade(pluginSourceKey(window), file);
}

// Asks for a web address in a modal dialog and makes it the window's source. The address goes
// under the same key as a local file, so the later choice of either kind replaces the earlier one.
void ConfigPage::askPluginUrl(int window)
{
    const double scale = m.scale;
    // A new dialog for every click, owned by the page; deleted when done.
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("pluginUrlDialog"));
    dialog->setWindowTitle(QStringLiteral("输入网址"));
    dialog->resize(int(scale * 500), int(scale * 80));
    auto *layout = new QVBoxLayout(dialog);
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("pluginUrlEdit"));
    edit->setPlaceholderText(QStringLiteral("https://"));
    edit->setMinimumWidth(int(scale * 500 - 10));
    layout->addWidget(edit, 0, Qt::AlignHCenter);
    auto *okButton = new QPushButton(QStringLiteral("确定"), dialog);
    okButton->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(okButton, 0, Qt::AlignHCenter);

    // The dialog is the context object, so the connection ends with it. The pointers and the
    // window index are captured by value, and the lambda runs only while exec() below is active.
    connect(okButton, &QPushButton::clicked, dialog, [this, dialog, edit, window] {
        const QString text = edit->text();
        if (!isHttpUrl(text)) {
            // The dialog stays open for a correction.
            Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("输入的不是有效的网址！"));
            return;
        }
        // Box, flag and setting change only after the address has passed the check; closing the
        // dialog any other way skips all three.
        pluginSourceEdits[size_t(window)]->setText(text);
        pluginChangedFlag(window) = true;
        writeTrade(pluginSourceKey(window), text);
        dialog->accept();
    });
    dialog->exec();
    // exec() has returned by now, whether accepted or closed, so nothing still uses the dialog.
    // Left alone, one would pile up under the page for every click.
    delete dialog;
}

// These fixed slots supply the window index. A direct connection from clicked to
// choosePluginHtml(int) would pass the button's checked state as the index, and so pick window 0
// every time.
void ConfigPage::choosePluginHtml1() { choosePluginHtml(0); }
void ConfigPage::choosePluginHtml2() { choosePluginHtml(1); }
void ConfigPage::choosePluginHtml3() { choosePluginHtml(2); }
void ConfigPage::askPluginUrl1() { askPluginUrl(0); }
void ConfigPage::askPluginUrl2() { askPluginUrl(1); }
void ConfigPage::askPluginUrl3() { askPluginUrl(2); }

// ---------------------------------------------------------------------------
// 市场: maintenance and tactic names

void ConfigPage::buildMaintenanceRows(QGridLayout *marketGrid)
{
    // Uses rows 1, 4, 5 and 6 of the caller's grid and leaves 0, 2 and 3 alone. None of the
    // buttons is kept in a member, so they are connected right here and not in connectButtons().
    QWidget *host = marketGrid->parentWidget();
    marketGrid->addWidget(new QLabel(QStringLiteral("清理ST/退市："), host), 1, 0);
    auto *clearButton = smallButton(QStringLiteral("执行"), m, host);
    marketGrid->addWidget(clearButton, 1, 1);

    auto *reasonsButton = new QPushButton(QStringLiteral("更新概念"), host);
    reasonsButton->setObjectName(QStringLiteral("redbutton"));
    marketGrid->addWidget(reasonsButton, 4, 0, 1, 2);

    // Unlike smallButton() this sets a minimum width and no maximum, because the long captions
    // would not fit the small size.
    const auto wideButton = [this, host](const QString &text) {
        auto *button = new QPushButton(text, host);
        button->setObjectName(QStringLiteral("redbutton"));
        button->setFixedHeight(m.rowH);
        button->setMinimumWidth(int(m.factor * 120));
        return button;
    };
    QPushButton *infoButton = wideButton(QStringLiteral("更新股票基础信息"));
    marketGrid->addWidget(infoButton, 5, 0, 1, 2);
    QPushButton *energyButton = wideButton(QStringLiteral("更新能量流转"));
    marketGrid->addWidget(energyButton, 6, 0, 1, 2);

    connect(reasonsButton, &QPushButton::clicked, this, [this] {
        // Picking a file stands in for the confirmation the other three buttons ask for;
        // cancelling emits nothing.
        const QString path = Prompts::instance().getOpenFileName(this, QStringLiteral("选择文本文件"), QString(),
                                                                 QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"));
        if (!path.isEmpty())
            emit loadreson(path);
    });
    connect(clearButton, &QPushButton::clicked, this, [this] {
        if (Prompts::instance().confirmOkCancel(this, QStringLiteral("清理退市股票"),
                                                QStringLiteral("可在周末或月末清理一下\n点击OK开始清理！")))
            emit clearstock();
    });
    connect(infoButton, &QPushButton::clicked, this, [this] {
        // The start day in this text is a literal and not computed, so it has to be kept in step
        // by hand with whatever handles updatepinyin().
        if (Prompts::instance().confirmOkCancel(
                this, QStringLiteral("更新股票信息"),
                QStringLiteral("即将执行以下任务：\n1. 更新股票名称与简码\n2. 从 2026-05-01 "
                               "起重补权息与股本变化数据\n点击OK开始更新！")))
            emit updatepinyin();
    });
    connect(energyButton, &QPushButton::clicked, this, [this] {
        if (Prompts::instance().confirmOkCancel(this, QStringLiteral("更新能量流转"),
                                                QStringLiteral("即将更新能量流转数据\n点击OK开始更新！")))
            emit rebuildEnergyRequested();
    });
}

void ConfigPage::buildTacticGroup(QVBoxLayout *page)
{
    QWidget *host = page->parentWidget();
    auto *box = new QGroupBox(QStringLiteral("战法与形态"), host);
    auto *grid = new QGridLayout(box);
    // The names are stored joined with "," and without escaping: a comma in
    // a name would shift every later name, so the edits refuse it.
    const QRegularExpression noComma(QStringLiteral("[^,]*"));
    // The six names are used together or not at all: with five stored, every box stays blank, and
    // a seventh would be ignored.
    const bool haveNames = tacticNames.size() >= 6;
    for (int i = 0; i < 6; ++i) {
        auto *edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("tacticNameEdit%1").arg(i + 1));
        edit->setMaximumSize(m.wideW, m.rowH);
        // The edit owns its validator, so the two are deleted together.
        edit->setValidator(new QRegularExpressionValidator(noComma, edit));
        if (haveNames)
            edit->setText(QString(tacticNames.at(i)).remove(QLatin1Char(',')));
        tacticNameEdits[size_t(i)] = edit;
        // Two names a row.
        const int row = i / 2;
        const int column = (i % 2) * 2;
        grid->addWidget(new QLabel(QStringLiteral("自定义战法%1：").arg(i + 1), box), row, column);
        grid->addWidget(edit, row, column + 1);
    }
    tacticSaveButton = smallButton(QStringLiteral("保存"), m, box);
    // Row 3 is the first one below the three rows of names, and column 3 puts the button under the
    // right-hand edits.
    grid->addWidget(tacticSaveButton, 3, 3);
    grid->setColumnStretch(4, 1);
    page->addWidget(box);
}

// Stores the names first and publishes them afterwards. If storeSetting() reports failure, the
// method stops with tacticNames unchanged and no signal sent, so memory does not run ahead of the
// file.
void ConfigPage::saveTacticNames()
{
    // Empty boxes are kept, because a name is known by its position alone: "a" in box 1 and "c" in
    // box 3 are stored as "a,,c,,,". Skipping blanks would move "c" to the second place.
    QStringList names;
    for (QLineEdit *edit : tacticNameEdits) {
        // A pasted or programmatic text can slip past the validator.
        names.append(edit->text().remove(QLatin1Char(',')));
    }
    // The training room keeps the old names until the file has the new ones.
    if (!storeSetting(tradeSettings, QStringLiteral("Custom/tacticname"), names.join(QLatin1Char(',')),
                      QStringLiteral("战法名称")))
        return;
    // Set before updatetactics() goes out, so receivers that read the global find the new names.
    tacticNames = names;
    Prompts::instance().information(this, QStringLiteral("保存战法"), QStringLiteral("战法名称已经更新！"));
    emit updatetactics();
}

// ---------------------------------------------------------------------------

void ConfigPage::connectButtons()
{
    // Every pointer used here comes from a page builder, so all pages must be built first. Call
    // this once only: a second call would add second connections, and each click would then open
    // its dialog or save twice.
    connect(tdxDirButton, &QPushButton::clicked, this, &ConfigPage::chooseTdxDir);
    connect(driverDirButton, &QPushButton::clicked, this, &ConfigPage::chooseDriverDir);
    connect(pluginLocalButtons[0], &QPushButton::clicked, this, &ConfigPage::choosePluginHtml1);
    connect(pluginLocalButtons[1], &QPushButton::clicked, this, &ConfigPage::choosePluginHtml2);
    connect(pluginLocalButtons[2], &QPushButton::clicked, this, &ConfigPage::choosePluginHtml3);
    connect(pluginUrlButtons[0], &QPushButton::clicked, this, &ConfigPage::askPluginUrl1);
    connect(pluginUrlButtons[1], &QPushButton::clicked, this, &ConfigPage::askPluginUrl2);
    connect(pluginUrlButtons[2], &QPushButton::clicked, this, &ConfigPage::askPluginUrl3);
    connect(tacticSaveButton, &QPushButton::clicked, this, &ConfigPage::saveTacticNames);
}

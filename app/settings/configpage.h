#pragma once

// The settings page of the "设置" dialog: a navigation list on the left and
// a stack of six pages on the right (联动, 导航, 样式, 市场, 通信, 关于).
// Every control shows its stored value when the page is built and writes its
// key of config_trade.ini through tradeSettings the moment it changes; the
// start values are set before the handlers are connected, so building the
// page writes nothing there. The K-line colour schemes are kept in
// config_chart.ini (chartSettings).
//
// The files:
//   configpage.cpp         frame, navigation, chat filter, metrics, icons
//   configpage_controls.cpp  样式 / 市场 / 通信 / 关于 controls and their keys
//   configpage_schemes.cpp the colour-scheme list, its dialogs, colour utilities
//   configpage_links.cpp   the 联动 and 导航 pages, the maintenance buttons and
//                          the tactic names (built on the hooks below)
//
// Widgets are owned by their Qt parents; the pointers below start null and
// are never deleted by the page. GUI thread only.

#include <QColor>
#include <QIcon>
#include <QJsonArray>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QSettings;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTextEdit;
class QVBoxLayout;

class ConfigPage : public QWidget
{
    Q_OBJECT
public:
    // Sizes computed once from the UI scale: the navigation follows
    // max(scale, 1), the small controls follow the scale itself.
    struct Metrics
    {
        int navWidth = 160;
        int navIconSize = 16;
        int navRowHeight = 32;
        int btnW = 60;   // small buttons (选择, 本地, 网址, 执行, 保存)
        int wideW = 80;  // tactic edits, 发送, spin boxes
        int rowH = 25;   // edits and buttons
        double factor = 1.0; // max(scale, 1)
        double scale = 1.0;
    };
    static Metrics metricsFor(double uiScale);

    // Page rows of navList (page index = row).
    enum Row { LinkRow = 0, NavRow, StyleRow, MarketRow, ChatRow, AboutRow, RowCount };

    explicit ConfigPage(QWidget *parent = nullptr);

    const Metrics &metrics() const { return m; }

    // Shows or hides the row "通信"; hiding it while its page is shown goes
    // back to row 0.
    void setNavRowVisible(bool visible);
    // Sets lanLinkEnabled and ticks lanLinkCheck without emitting linktosrv.
    void setLanLinkChecked(bool on);

    // The page currently shown (a Row).
    int currentRow() const;

    // Re-tints the navigation icons in the palette's text colour.
    void refreshNavIcons();
    // Draws the 关于 link again in the palette's link colour.
    void refreshAboutLink();

    // An icon drawn from an SVG file with "currentColor" replaced by color;
    // a file that cannot be read or is no valid SVG gives QIcon(path).
    static QIcon colorizedSvgIcon(const QString &path, const QColor &color, const QSize &size);

    // Colour buttons keep their colour in the dynamic property "xColor".
    static QColor colorButtonColor(const QAbstractButton *button);
    static void setColorButtonColor(QAbstractButton *button, const QColor &color);
    void pickColorButtonColor(QAbstractButton *button, QWidget *dialogParent);

    // The colour-scheme store as the page edits it (config_chart.ini).
    QByteArray readColorSchemesJson() const;
    void loadColorSchemes();
    QJsonArray colorSchemeArray();
    // False when the file did not take the list; the user has been told.
    bool saveColorSchemes(const QJsonArray &schemes);
    QString activeColorSchemeId();
    void setActiveColorSchemeId(const QString &id);
    // The list of schemes and its actions.
    void refreshColorSchemeList();
    void selectActiveColorScheme();
    void addColorScheme();
    void editColorScheme(QListWidgetItem *item);
    void deleteColorScheme();
    void applyColorScheme();
    // The name a scheme row shows: "默认" for "default", a name whose UTF-8
    // bytes were read one byte per character shown repaired.
    static QString schemeDisplayName(const QString &id, const QString &name);

    // Writes the five watermark keys from the controls, then restyles the
    // watermark of every chart.
    void saveWatermarkSettings();
    // Clamps to 1..10000, writes Setup/FavoritePoolMaxLoadCount, emits
    // favoritePoolLoadLimitChanged.
    void setFavoritePoolLoadLimit(int value);

    // The text of the 关于 page, with the given version.
    static QString aboutText(const QString &version);
    // The maker's site the 关于 page links to (Server/site).
    static QString siteUrl();

    // Members the main window and the link/plug-in/maintenance rows use.
    QTextEdit *chatDisplay = nullptr; // "textEdit_chatroom"
    QTextEdit *chatInput = nullptr;   // Return or Enter sends
    QGroupBox *chatGroup = nullptr;   // "软件使用交流区"
    QListWidget *navList = nullptr;   // "settingsNavList"
    QStackedWidget *pageStack = nullptr; // "settingsStackedPages"
    QListWidgetItem *chatNavItem = nullptr;
    QWidget *chatPage = nullptr;
    QLineEdit *tdxDirEdit = nullptr;
    QLineEdit *driverDirEdit = nullptr;
    QPushButton *tdxDirButton = nullptr;
    QPushButton *driverDirButton = nullptr;
    QPushButton *tacticSaveButton = nullptr;
    std::array<QPushButton *, 3> pluginUrlButtons{};
    std::array<QLineEdit *, 6> tacticNameEdits{};
    std::array<QLineEdit *, 3> pluginSourceEdits{};
    QLineEdit *linkServerIpEdit = nullptr;
    std::array<QPushButton *, 3> pluginLocalButtons{};
    QCheckBox *lanLinkCheck = nullptr;
    QListWidget *schemeList = nullptr;
    QPushButton *schemeAddButton = nullptr;
    QPushButton *schemeApplyButton = nullptr;
    QPushButton *schemeDeleteButton = nullptr;
    QCheckBox *watermarkNameCheck = nullptr;
    QCheckBox *watermarkCodeCheck = nullptr;
    QSpinBox *watermarkNameSizeSpin = nullptr;
    QSpinBox *watermarkCodeSizeSpin = nullptr;
    QSpinBox *watermarkOpacitySpin = nullptr;

signals:
    void updatetactics();
    void loadreson(const QString &path);
    void changeskin(const QString &path);
    void clearstock();
    void updatepinyin();
    void rebuildEnergyRequested();
    void sendchats(const QString &text);
    void linktosrv(bool on);
    void klineColorSchemeApplied(const QString &schemeId);
    void navPluginConfigChanged();
    void favoritePoolLoadLimitChanged(int limit);
    void thirdPartyProgramChanged(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    // Writes one value and checks that the file took it. On failure the old
    // value is put back (a later write does not carry the refused one) and
    // the user is told that what was not saved; returns false.
    bool storeSetting(QSettings *settings, const QString &key, const QVariant &value, const QString &what);
    void addNavItem(const QString &label, const QString &iconPath);
    QVBoxLayout *pageLayout(int row) const;

    // configpage_controls.cpp
    void buildStylePage(QVBoxLayout *page);
    void buildMarketPage(QVBoxLayout *page);
    void buildChatPage(QVBoxLayout *page);
    void buildAboutPage(QVBoxLayout *page);
    void connectStyleControls();
    void onSkinClicked(int skin);
    void onFontChosen(int mode);
    void onScaleEditingFinished();

    // configpage_schemes.cpp
    QGroupBox *buildColorSchemeGroup();
    bool runSchemeDialog(const QString &title, const QString &editId);

    // configpage_links.cpp: the rows of the link, plug-in and maintenance
    // settings.
    // Fills the 联动 page (groups, then the page's stretch).
    void buildLinkPage(QVBoxLayout *page);
    // Fills the 导航 page (groups, then the page's stretch).
    void buildNavPage(QVBoxLayout *page);
    // The maintenance rows of the "市场" grid: 执行 at row 1, 更新概念,
    // 更新股票基础信息 and 更新能量流转 at rows 4 to 6 (rows 0, 2 and 3 are
    // taken).
    void buildMaintenanceRows(QGridLayout *marketGrid);
    // The group "战法与形态" below "市场" on the 市场 page.
    void buildTacticGroup(QVBoxLayout *page);
    // Runs after every page is built: the folder edits take their values.
    void fillLinkValues();
    // Runs last in the constructor: the 选择, 本地, 网址 and 保存 buttons.
    void connectButtons();
    // 选择 of the 通达信 and 网际风 folders: the chosen folder with one
    // trailing "/" goes to the program-wide value and the edit.
    void chooseTdxDir();
    void chooseDriverDir();
    // The folder the user picked, with a trailing "/", shown in edit; empty
    // when cancelled.
    QString chooseFolderFor(QLineEdit *edit);
    // 启动: switching on needs Stock.dll in the driver folder; switching off
    // also turns the 网际风 realtime source off.
    void setThirdPartyProgramEnabled(bool on);
    // One plug-in window's label, source edit and buttons at base row row.
    void addPluginSourceRow(QGridLayout *grid, int window, int row);
    void showLayoutPreview(int style);
    // 本地 and 网址 of plug-in windows 1 to 3 (window 0 to 2).
    void choosePluginHtml(int window);
    void askPluginUrl(int window);
    void choosePluginHtml1();
    void choosePluginHtml2();
    void choosePluginHtml3();
    void askPluginUrl1();
    void askPluginUrl2();
    void askPluginUrl3();
    // 保存: the six names, empty ones included, joined with ",".
    void saveTacticNames();
    QCheckBox *thirdProgramCheck = nullptr; // "启动"
    QCheckBox *web2ChartCheck = nullptr;    // "图表"
    QButtonGroup *layoutGroup = nullptr;    // ids are the stored Custom/plugstyle
    QLabel *layoutPreview = nullptr;

    Metrics m;
    bool scaleMessageShowing = false;
};

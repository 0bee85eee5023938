#pragma once

// The strip across the top of every frameless window (the main window, the
// detached page windows, the four-chart market window) in place of the
// title bar: logo, name, one checkable button per page, and the settings,
// minimise, maximise and close buttons. It manages no window: it emits
// signals and its owner acts.
//
// Sizes follow uiScaleFactor (at least 1.0) at construction, truncated.
// Icons are SVG files drawn in "currentColor", tinted by applyIconTheme:
// the owner calls it after construction and on every skin change.
//
// Dynamic properties the skin sheets and the tinting read: "topbarRole"
// ("nav", "win", "close"), "topbarIconPath", "topbarKey" on page buttons,
// and "topbarIconPathMax" / "topbarIconPathRestore" on the maximise button.
//
// GUI thread only.

#include <QColor>
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QMainWindow;
class QPushButton;
class QSizeGrip;

// The icon at path with every "currentColor" replaced by colour, rendered at
// size (times the device pixel ratio). A file that cannot be read, or that
// is no valid SVG, gives a plain icon of the path.
QIcon loadCurrentColorSvgIcon(const QString &path, const QColor &colour, const QSize &size);
// The icon in normal colour, and in active colour when checked (On).
QIcon loadTwoStateSvgIcon(const QString &path, const QColor &normal, const QColor &active, const QSize &size);
// <appdir>/images/softlogo.png scaled into size, keeping its aspect ratio;
// null for an empty size or a missing file.
QPixmap topBarLogoPixmap(const QSize &size);

class TopBar;

// The strip of a secondary window (a detached page, the market chart
// window): no page buttons, the settings button hidden and disabled, title
// in its "topBarTitle" label, and a checkable "顶置" pin button (topbarRole
// "win", pointing hand, icons of pinIconSide) right before the last
// "最小化" button, at that button's size. Returns the pin; null when the
// strip has no such button or its parent lays it out in no box layout.
QPushButton *makeSecondaryTitleStrip(TopBar *bar, const QString &title, int pinIconSide);
// Shows title in the strip's "topBarTitle" label; nothing without one.
void setTopBarTitle(TopBar *bar, const QString &title);

// The frame of a secondary frameless window, built into window: the title
// and the frameless window flags; a central widget "centralContainer"
// (styled background) with a transparent size grip and a column of the
// secondary title strip, a one-pixel "topBarDivider" line and a content
// widget named contentName that takes the rest. The grip is the caller's to
// place.
struct SecondaryWindowFrame
{
    QWidget *central = nullptr;
    QSizeGrip *grip = nullptr;
    TopBar *titleStrip = nullptr;
    QPushButton *pin = nullptr;
    QWidget *content = nullptr;
};
SecondaryWindowFrame buildSecondaryWindowFrame(QMainWindow *window, const QString &title, int pinIconSide,
                                               const QString &contentName);

class TopBar : public QWidget
{
    Q_OBJECT
public:
    explicit TopBar(QWidget *parent = nullptr);

    // Checks the page button of key when it is shown and enabled; emits
    // nothing.
    void setCurrentTabKey(const QString &key);
    void setTabButtonVisible(const QString &key, bool visible);
    void setTabButtonEnabled(const QString &key, bool enabled);
    // Tool tip "还原" / "最大化" and the restore / maximise icon.
    void setMaximizedState(bool maximised);
    // Re-tints every icon: grey on dark skins (dark = true), dark grey on
    // the light one; checked page buttons white.
    void applyIconTheme(bool darkIcons);

    QAbstractButton *tabButton(const QString &key) const { return tabButtons.value(key); }
    QPushButton *settingsButton() const { return settingsBtn; }
    QPushButton *minimizeButton() const { return minimizeBtn; }
    QPushButton *maximizeButton() const { return maximizeBtn; }
    QPushButton *closeButton() const { return closeBtn; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void tabKeyChanged(const QString &key);
    void settingsClicked();
    void minimizeClicked();
    void maximizeClicked();
    void closeClicked();

private slots:
    void onGroupButtonClicked(int id);

private:
    // The sizes of one scale.
    struct Metrics
    {
        explicit Metrics(double uiScale);
        double s;
        int barHeight;
        int margin;
        int buttonHeight;
        int logoSide;
        int tabWidth;
        int tabFontPx;
        int tabIconSide;
        int windowButtonWidth;
        int windowIconSide;
        int titleFontPx;
    };

    void buildUi();
    QPushButton *createTabButton(const QString &key, const QString &text, const QString &iconPath, int id);
    QPushButton *createWindowButton(const QString &iconPath, const QString &toolTip);

    Metrics metrics;
    QLabel *logoLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QButtonGroup *group = nullptr;
    QMap<QString, QAbstractButton *> tabButtons;
    QMap<int, QString> tabKeysById;
    bool darkIcons = true;
    bool maximised = false;
    QPushButton *minimizeBtn = nullptr;
    QPushButton *maximizeBtn = nullptr;
    QPushButton *closeBtn = nullptr;
    QPushButton *settingsBtn = nullptr;
};

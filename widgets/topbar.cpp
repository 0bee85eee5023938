/*
 * Builds the title strip of a frameless window and, around it, the frame of a secondary window.
 * Page buttons are filed by key and by group id, so a click travels from the button group through
 * the id to its key and leaves as tabKeyChanged; the window buttons' clicks are passed on directly
 * as signals. Each button made by the strip carries its icon path as a dynamic property, from
 * which applyIconTheme redraws the icon in another colour. Sizes are worked out once, before the
 * widgets are built, and the secondary strip is an ordinary one altered afterwards.
 */
#include "topbar.h"

#include "globals.h"
#include "iconresources.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QMainWindow>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QSvgRenderer>
#include <QToolTip>

#include <algorithm>

namespace {

// Shared by the code that writes the properties and the code that reads them: reading a name that
// was never set gives an empty string, not an error, and the icon would silently keep its old
// tint.
const char *const roleProperty = "topbarRole";
const char *const iconPathProperty = "topbarIconPath";
const char *const keyProperty = "topbarKey";
const char *const maxPathProperty = "topbarIconPathMax";
const char *const restorePathProperty = "topbarIconPathRestore";

// A missing or broken file still gives a (plain) icon; only a pixmap shows
// that it loaded.
bool iconLoaded(const QIcon &icon, const QSize &size)
{
    return !icon.pixmap(size).isNull();
}

} // namespace

// The colour is put into the SVG text before it is parsed, so the file is read again for each
// tint. HexRgb carries no alpha: a translucent colour is drawn opaque.
QIcon loadCurrentColorSvgIcon(const QString &path, const QColor &colour, const QSize &size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon(path);
    QString svg = QString::fromUtf8(file.readAll());
    file.close();
    svg.replace(QLatin1String("currentColor"), colour.name(QColor::HexRgb));
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return QIcon(path);
    // Without a GUI application object there is no ratio to ask for, so 1.0 is used.
    const qreal ratio = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    // Set before painting, so the painter works in logical units: at ratio 2 a 14 x 14 icon has 28
    // x 28 pixels, yet is still rendered into a 14 x 14 rectangle.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, and the SVG need not cover all of it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

// Active mode, used under the mouse, gets the same two pixmaps as Normal, so hovering does not
// bring in a variant made by the style; only the checked state changes the colour.
QIcon loadTwoStateSvgIcon(const QString &path, const QColor &normal, const QColor &active, const QSize &size)
{
    const QIcon off = loadCurrentColorSvgIcon(path, normal, size);
    const QIcon on = loadCurrentColorSvgIcon(path, active, size);
    QIcon icon;
    icon.addPixmap(off.pixmap(size), QIcon::Normal, QIcon::Off);
    icon.addPixmap(on.pixmap(size), QIcon::Normal, QIcon::On);
    icon.addPixmap(off.pixmap(size), QIcon::Active, QIcon::Off);
    icon.addPixmap(on.pixmap(size), QIcon::Active, QIcon::On);
    return icon;
}

QPixmap topBarLogoPixmap(const QSize &size)
{
    // An empty appDirPath would make QDir mean the working directory, and a logo lying there would
    // be picked up.
    if (size.isEmpty() || appDirPath.isEmpty())
        return QPixmap();
    const QPixmap logo(QDir(appDirPath).filePath(QStringLiteral("images/softlogo.png")));
    if (logo.isNull())
        return QPixmap();
    return logo.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void setTopBarTitle(TopBar *bar, const QString &title)
{
    if (!bar)
        return;
    if (auto *label = bar->findChild<QLabel *>(QStringLiteral("topBarTitle")))
        label->setText(title);
}

// Turns a finished strip into a secondary one. Buttons are recognised by their exact tool tips, so
// changing those texts in buildUi must be matched here. The page buttons are hidden and the title
// is set before the anchor is looked for, so a null return still leaves those changes in place.
QPushButton *makeSecondaryTitleStrip(TopBar *bar, const QString &title, int pinIconSide)
{
    if (!bar)
        return nullptr;
    for (const char *key : {"market", "trade", "stone", "nav"})
        bar->setTabButtonVisible(QLatin1String(key), false);
    setTopBarTitle(bar, title);
    QPushButton *anchor = nullptr;
    for (QPushButton *b : bar->findChildren<QPushButton *>()) {
        if (b->toolTip() == QStringLiteral("设置")) {
            b->hide();
            b->setEnabled(false);
        } else if (b->toolTip() == QStringLiteral("最小化")) {
            anchor = b;
        }
    }
    if (!anchor || !anchor->parentWidget())
        return nullptr;
    auto *box = qobject_cast<QBoxLayout *>(anchor->parentWidget()->layout());
    // The anchor's parent is the container of window buttons, where settings stands at 0 and
    // minimise at 1; the pin goes in at 1 and pushes minimise to 2. A parent without a box layout
    // gives -1.
    const int index = box ? box->indexOf(anchor) : -1;
    if (index < 0)
        return nullptr;
    // The pin belongs to the container. It gets no icon here and no icon path, and applyIconTheme
    // does not visit it, so its icon is the caller's to set and re-tint.
    auto *pin = new QPushButton(anchor->parentWidget());
    pin->setCheckable(true);
    pin->setChecked(false);
    pin->setToolTip(QStringLiteral("顶置"));
    pin->setProperty(roleProperty, QStringLiteral("win"));
    pin->setIconSize(QSize(pinIconSide, pinIconSide));
    pin->setFixedSize(anchor->size());
    pin->setCursor(Qt::PointingHandCursor);
    box->insertWidget(index, pin);
    return pin;
}

// window must not be null. The returned pointers own nothing: the widgets belong to the window's
// widget tree and go with it. pin may be null, as makeSecondaryTitleStrip allows.
SecondaryWindowFrame buildSecondaryWindowFrame(QMainWindow *window, const QString &title, int pinIconSide,
                                               const QString &contentName)
{
    SecondaryWindowFrame f;
    window->setWindowTitle(title);
    // Added to the flags the window already has. Changing the flags hides a window that is on
    // screen, so this belongs before it is shown.
    window->setWindowFlags(window->windowFlags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    f.central = new QWidget(window);
    f.central->setObjectName(QStringLiteral("centralContainer"));
    f.central->setAttribute(Qt::WA_StyledBackground);
    f.central->setAutoFillBackground(true);
    f.grip = new QSizeGrip(f.central);
    f.grip->setStyleSheet(QStringLiteral("background: transparent;"));
    f.grip->raise();
    auto *layout = new QVBoxLayout(f.central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    f.titleStrip = new TopBar(window);
    f.pin = makeSecondaryTitleStrip(f.titleStrip, title, pinIconSide);
    // The strip was created as a child of the window; adding it to the layout moves it under the
    // central widget.
    layout->addWidget(f.titleStrip);

    auto *divider = new QFrame(f.central);
    divider->setObjectName(QStringLiteral("topBarDivider"));
    divider->setFixedHeight(1);
    divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(divider);

    f.content = new QWidget(f.central);
    f.content->setObjectName(contentName);
    f.content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.content->setAttribute(Qt::WA_StyledBackground);
    // The only item with a stretch factor, so extra height goes to the content.
    layout->addWidget(f.content, 1);
    // The window takes ownership of the central widget and deletes one set earlier.
    window->setCentralWidget(f.central);
    return f;
}

// The button height is taken from what the margins leave, so bar and buttons add up exactly after
// truncation. At 1.25 the bar is 43 and inner 28; the margin is 15 / 2 = 7 and the buttons are 29,
// since 7 + 29 + 7 = 43. At 1.0 the figures are 35, 23, 6 and 23.
TopBar::Metrics::Metrics(double uiScale)
    : s(std::max(1.0, uiScale))
{
    barHeight = std::max(1, int(35 * s));
    const int inner = std::max(1, int(23 * s));
    margin = std::max(0, (barHeight - inner) / 2);
    buttonHeight = std::max(1, barHeight - 2 * margin);
    logoSide = std::max(12, std::min(int(20 * s), buttonHeight));
    tabWidth = std::max(1, int(65 * s));
    tabFontPx = std::max(10, int(13 * s));
    tabIconSide = std::max(10, std::min(buttonHeight - 6, int(14 * s)));
    windowButtonWidth = std::max({1, buttonHeight, int(26 * s)});
    windowIconSide = tabIconSide;
    titleFontPx = std::max(14, int(14 * s));
}

TopBar::TopBar(QWidget *parent)
    : QWidget(parent)
    , metrics(uiScaleFactor)
{
    // Comes before buildUi, which already loads icons from ":/icon" paths.
    initIconResources();
    setObjectName(QStringLiteral("topBar"));
    setAttribute(Qt::WA_StyledBackground);
    buildUi();
}

// Runs once, from the constructor, and relies on metrics being filled. The methods that use the
// window buttons without a null check count on it having run.
void TopBar::buildUi()
{
    const double s = metrics.s;
    setFixedHeight(metrics.barHeight);

    auto *layout = new QHBoxLayout(this);
    const int side = std::max(0, int(10 * s));
    layout->setContentsMargins(side, metrics.margin, side, metrics.margin);
    layout->setSpacing(std::max(0, int(6 * s)));

    logoLabel = new QLabel(this);
    logoLabel->setFixedSize(metrics.logoSide, metrics.logoSide);
    logoLabel->setScaledContents(true);
    logoLabel->setPixmap(topBarLogoPixmap(QSize(metrics.logoSide, metrics.logoSide)));
    layout->addWidget(logoLabel);

    titleLabel = new QLabel(QStringLiteral("Velora·Lumora"), this);
    titleLabel->setObjectName(QStringLiteral("topBarTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(metrics.titleFontPx);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    // The widget's own style sheet outranks those of its ancestors and of the application, so the
    // title keeps this size whatever font size a skin sets.
    titleLabel->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(metrics.titleFontPx));
    layout->addWidget(titleLabel);
    layout->addSpacing(std::max(0, int(12 * s)));

    // Must exist before the first createTabButton call, which adds its button to it. Being
    // exclusive, it unchecks the previous page button when another is checked.
    group = new QButtonGroup(this);
    group->setExclusive(true);
    layout->addWidget(createTabButton(QStringLiteral("market"), QStringLiteral("市场"), QStringLiteral(":/icon/svg/market.svg"), 0));
    layout->addWidget(createTabButton(QStringLiteral("trade"), QStringLiteral("交易"), QStringLiteral(":/icon/svg/trade.svg"), 1));
    layout->addWidget(createTabButton(QStringLiteral("stone"), QStringLiteral("Velora室"), QStringLiteral(":/icon/svg/stone.svg"), 2));
    layout->addWidget(createTabButton(QStringLiteral("nav"), QStringLiteral("导航"), QStringLiteral(":/icon/svg/nav.svg"), 3));
    layout->addStretch();

    // The window buttons share a container with its own box layout, which is where
    // makeSecondaryTitleStrip inserts the pin.
    auto *windowButtons = new QWidget(this);
    auto *buttonsLayout = new QHBoxLayout(windowButtons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(std::max(0, int(2 * s)));
    settingsBtn = createWindowButton(QStringLiteral(":/icon/svg/settings.svg"), QStringLiteral("设置"));
    minimizeBtn = createWindowButton(QStringLiteral(":/icon/svg/minimize.svg"), QStringLiteral("最小化"));
    maximizeBtn = createWindowButton(QStringLiteral(":/icon/svg/maximize.svg"), QStringLiteral("最大化"));
    maximizeBtn->setProperty(maxPathProperty, QStringLiteral(":/icon/svg/maximize.svg"));
    maximizeBtn->setProperty(restorePathProperty, QStringLiteral(":/icon/svg/restore.svg"));
    closeBtn = createWindowButton(QStringLiteral(":/icon/svg/close.svg"), QStringLiteral("关闭"));
    for (QPushButton *b : {settingsBtn, minimizeBtn, maximizeBtn, closeBtn}) {
        // createWindowButton made the strip the parent; from here on parentWidget() is the
        // container.
        b->setParent(windowButtons);
        buttonsLayout->addWidget(b);
    }
    layout->addWidget(windowButtons);

    // idClicked follows clicks, not setChecked, so choosing a page from code does not come back as
    // tabKeyChanged.
    connect(group, &QButtonGroup::idClicked, this, &TopBar::onGroupButtonClicked);
    connect(settingsBtn, &QPushButton::clicked, this, &TopBar::settingsClicked);
    connect(minimizeBtn, &QPushButton::clicked, this, &TopBar::minimizeClicked);
    connect(maximizeBtn, &QPushButton::clicked, this, &TopBar::maximizeClicked);
    connect(closeBtn, &QPushButton::clicked, this, &TopBar::closeClicked);

    if (QAbstractButton *market = tabButtons.value(QStringLiteral("market")))
        market->setChecked(true);
}

// Makes a page button and files it in the group and both maps; key and id must each be unique, as
// a repeated one would replace the earlier map entry. An icon that does not load leaves the button
// with its text alone.
QPushButton *TopBar::createTabButton(const QString &key, const QString &text, const QString &iconPath, int id)
{
    auto *b = new QPushButton(text, this);
    b->setCheckable(true);
    b->setFixedSize(metrics.tabWidth, metrics.buttonHeight);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty(roleProperty, QStringLiteral("nav"));
    b->setProperty(iconPathProperty, iconPath);
    b->setProperty(keyProperty, key);
    b->installEventFilter(this);
    QFont font = b->font();
    font.setPixelSize(metrics.tabFontPx);
    b->setFont(font);
    const QSize iconSize(metrics.tabIconSide, metrics.tabIconSide);
    const QIcon icon = loadCurrentColorSvgIcon(iconPath, QColor(QStringLiteral("#aaaaaa")), iconSize);
    if (iconLoaded(icon, iconSize)) {
        b->setIcon(icon);
        b->setIconSize(iconSize);
    }
    // A label wider than the button (the bundled font is a wide one) widens
    // it instead of being clipped: icon, gap, text and the skins' padding.
    const int needed = metrics.tabIconSide + 4 + QFontMetrics(font).horizontalAdvance(text) + 2 * 10;
    // At scale 1 a text 40 pixels wide needs 14 + 4 + 40 + 20 = 78 and widens the button from 65
    // to 78; one of 20 needs 58 and the button stays at 65.
    b->setFixedWidth(std::max(metrics.tabWidth, needed));
    group->addButton(b, id);
    tabKeysById.insert(id, key);
    tabButtons.insert(key, b);
    return b;
}

QPushButton *TopBar::createWindowButton(const QString &iconPath, const QString &toolTip)
{
    auto *b = new QPushButton(this);
    b->setFixedSize(metrics.windowButtonWidth, metrics.buttonHeight);
    b->setToolTip(toolTip);
    b->setProperty(roleProperty, toolTip.contains(QStringLiteral("关闭")) ? QStringLiteral("close") : QStringLiteral("win"));
    b->setProperty(iconPathProperty, iconPath);
    b->installEventFilter(this);
    const QSize iconSize(metrics.windowIconSide, metrics.windowIconSide);
    const QIcon icon = loadCurrentColorSvgIcon(iconPath, QColor(QStringLiteral("#aaaaaa")), iconSize);
    if (iconLoaded(icon, iconSize)) {
        b->setIcon(icon);
        b->setIconSize(iconSize);
    } else if (toolTip.contains(QStringLiteral("最小"))) {
        b->setText(QStringLiteral("-"));
    } else if (toolTip.contains(QStringLiteral("最大"))) {
        b->setText(QStringLiteral("□"));
    } else if (toolTip.contains(QStringLiteral("关闭"))) {
        b->setText(QStringLiteral("×"));
    }
    return b;
}

// An id without a key emits nothing. A click on the page button already checked still arrives here
// and emits its key again, so receivers must cope with repeats.
void TopBar::onGroupButtonClicked(int id)
{
    const auto it = tabKeysById.constFind(id);
    if (it != tabKeysById.constEnd())
        emit tabKeyChanged(*it);
}

// An unknown key, or that of a hidden or disabled button, leaves the present check where it is.
void TopBar::setCurrentTabKey(const QString &key)
{
    QAbstractButton *b = tabButtons.value(key);
    // isHidden, not isVisible: the bar itself may not be on screen yet.
    if (b && !b->isHidden() && b->isEnabled())
        b->setChecked(true);
}

// Hiding does not move the check: a checked button stays checked while hidden, and the caller has
// to choose another page.
void TopBar::setTabButtonVisible(const QString &key, bool visible)
{
    if (QAbstractButton *b = tabButtons.value(key))
        b->setVisible(visible);
}

void TopBar::setTabButtonEnabled(const QString &key, bool enabled)
{
    if (QAbstractButton *b = tabButtons.value(key))
        b->setEnabled(enabled);
}

void TopBar::setMaximizedState(bool on)
{
    // Stored first, because applyIconTheme reads it to choose between the two icons; the last
    // theme is passed again so that the tint stays the same.
    maximised = on;
    maximizeBtn->setToolTip(on ? QStringLiteral("还原") : QStringLiteral("最大化"));
    applyIconTheme(darkIcons);
}

// Redraws each icon from its stored path. The theme is remembered for setMaximizedState, which
// calls this again without knowing the skin.
void TopBar::applyIconTheme(bool dark)
{
    darkIcons = dark;
    const QColor normal(dark ? QStringLiteral("#aaaaaa") : QStringLiteral("#404040"));
    const QColor active(QStringLiteral("#ffffff"));
    const int side = std::max(10, int(14 * metrics.s));
    const QSize iconSize(side, side);

    if (logoLabel) {
        const int logo = std::max(12, int(20 * metrics.s));
        logoLabel->setPixmap(topBarLogoPixmap(QSize(logo, logo)));
    }
    // qAsConst keeps the loop from detaching the implicitly shared map.
    for (QAbstractButton *b : qAsConst(tabButtons)) {
        const QString path = b->property(iconPathProperty).toString();
        if (path.isEmpty())
            continue;
        b->setIcon(loadTwoStateSvgIcon(path, normal, active, iconSize));
        b->setIconSize(iconSize);
    }
    // These are not checkable, so one colour is enough. The maximise button is left out because
    // its path depends on the window state.
    for (QPushButton *b : {minimizeBtn, settingsBtn, closeBtn}) {
        const QString path = b->property(iconPathProperty).toString();
        if (!path.isEmpty())
            b->setIcon(loadCurrentColorSvgIcon(path, normal, iconSize));
        b->setIconSize(iconSize);
    }
    // Falls back to the path given at creation when the one for the present state is empty.
    QString path = maximizeBtn->property(maximised ? restorePathProperty : maxPathProperty).toString();
    if (path.isEmpty())
        path = maximizeBtn->property(iconPathProperty).toString();
    if (!path.isEmpty())
        maximizeBtn->setIcon(loadCurrentColorSvgIcon(path, normal, iconSize));
    maximizeBtn->setIconSize(iconSize);
}

// Both create functions install this filter on their buttons. Only tool tip events with a text to
// show are taken over; everything else goes to the base class.
bool TopBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !widget->toolTip().isEmpty()) {
            // A little below the cursor, so the tip does not cover the button.
            const auto *help = static_cast<QHelpEvent *>(event);
            QToolTip::showText(help->globalPos() + QPoint(0, 3), widget->toolTip(), widget);
            // Stops the event here, or the button would go on to show its own tip at the default
            // place.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

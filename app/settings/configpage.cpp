/*
 * Builds the frame of the settings dialog's page: a navigation list whose row number selects the
 * page of the same index in a stack. buildUi runs once from the constructor and sets the order:
 * sizes, empty pages, navigation items, page contents, stored values, handlers, icon tint, first
 * selection. The icon paths live in the list items, so refreshNavIcons can redraw them whenever
 * the palette changes. The chat input's keys pass through eventFilter, and storeSetting is the
 * checked way to write one key, with rollback and a message when the file refuses it.
 */
#include "configpage.h"

#include "focusguard.h"
#include "globals.h"
#include "iconresources.h"
#include "prompts.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTextEdit>

#include <algorithm>

// Zero, a negative scale and NaN all fail the test and count as 1.0. Products are cut to whole
// pixels: 1.5 gives navWidth 240, btnW 90 and rowH 37 (from 37.5), while 0.5 keeps navWidth at 160
// because factor stays 1.0, but shrinks btnW to 30 and rowH to 12.
ConfigPage::Metrics ConfigPage::metricsFor(double uiScale)
{
    Metrics out;
    out.scale = uiScale > 0 ? uiScale : 1.0;
    out.factor = std::max(out.scale, 1.0);
    out.navWidth = std::max(int(out.factor * 160), 1);
    out.navIconSize = std::max(int(out.factor * 16), 12);
    out.navRowHeight = std::max(int(out.factor * 32), 24);
    out.btnW = int(out.scale * 60);
    out.wideW = int(out.scale * 80);
    out.rowH = int(out.scale * 25);
    return out;
}

ConfigPage::ConfigPage(QWidget *parent)
    : QWidget(parent)
{
    initIconResources();
    buildUi();
    connectButtons();
}

void ConfigPage::buildUi()
{
    // Comes first because the list below and the page builders take their sizes from m.
    m = metricsFor(uiScaleFactor);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(10);

    navList = new QListWidget(this);
    navList->setObjectName(QStringLiteral("settingsNavList"));
    navList->setFixedWidth(m.navWidth);
    navList->setIconSize(QSize(m.navIconSize, m.navIconSize));
    navList->setSelectionMode(QAbstractItemView::SingleSelection);
    navList->setFocusPolicy(Qt::NoFocus);
    navList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navList->setUniformItemSizes(true);
    pageStack = new QStackedWidget(this);
    pageStack->setObjectName(QStringLiteral("settingsStackedPages"));
    root->addWidget(navList, 0);
    root->addWidget(pageStack, 1);

    // Every page gets its empty layout before any is filled, and joins the stack in Row order, so
    // that page index and row stay equal. A new page needs its Row value, its addNavItem call and
    // its builder at the same position.
    for (int row = 0; row < RowCount; ++row) {
        auto *page = new QWidget(this);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(row == AboutRow ? 12 : 10);
        if (row == ChatRow)
            chatPage = page;
        pageStack->addWidget(page);
    }

    // The calls must follow the order of Row, since the list's row number is what picks the page.
    addNavItem(QStringLiteral("联动"), QStringLiteral(":/icon/svg/link.svg"));
    addNavItem(QStringLiteral("导航"), QStringLiteral(":/icon/svg/nav.svg"));
    addNavItem(QStringLiteral("样式"), QStringLiteral(":/icon/svg/style.svg"));
    addNavItem(QStringLiteral("市场"), QStringLiteral(":/icon/svg/market.svg"));
    addNavItem(QStringLiteral("通信"), QStringLiteral(":/icon/svg/communication.svg"));
    // Valid only here, after the fifth item was added: ChatRow is 4, and item() gives null for a
    // row that does not exist yet.
    chatNavItem = navList->item(ChatRow);
    addNavItem(QStringLiteral("关于"), QStringLiteral(":/icon/svg/about.svg"));

    connect(navList, &QListWidget::currentRowChanged, pageStack, &QStackedWidget::setCurrentIndex);
    // The list takes no focus, so the stack would hand it to the first
    // control of the page chosen: a Space would switch 科创板, an arrow the
    // skin.
    FocusGuard::keepFocusOffNewPages(pageStack);

    buildLinkPage(pageLayout(LinkRow));
    buildNavPage(pageLayout(NavRow));
    buildStylePage(pageLayout(StyleRow));
    buildMarketPage(pageLayout(MarketRow));
    buildChatPage(pageLayout(ChatRow));
    buildAboutPage(pageLayout(AboutRow));

    // These steps need finished pages: values go into existing edits, the style handlers look up
    // their groups by name, and the tint walks the items added above.
    fillLinkValues();
    connectStyleControls();
    refreshNavIcons();
    // Each control writes its key as it changes: none takes the wheel
    // without the focus.
    FocusGuard::wheelNeedsFocusBelow(this);
    navList->setCurrentRow(LinkRow);
}

QVBoxLayout *ConfigPage::pageLayout(int row) const
{
    // The row must be a page already in the stack, because the result of widget() is used
    // unchecked. The cast works as buildUi gives each page a QVBoxLayout; with another layout type
    // it would return null.
    return qobject_cast<QVBoxLayout *>(pageStack->widget(row)->layout());
}

void ConfigPage::addNavItem(const QString &label, const QString &iconPath)
{
    // Constructing the item with the list as parent appends and hands it over, so nothing else has
    // to add or delete it.
    auto *item = new QListWidgetItem(label, navList, QListWidgetItem::Type);
    item->setData(Qt::UserRole, iconPath);
    item->setSizeHint(QSize(0, m.navRowHeight));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool ConfigPage::storeSetting(QSettings *settings, const QString &key, const QVariant &value, const QString &what)
{
    if (!settings)
        return false;
    // Remembers whether the key existed at all: putting back an absent key's empty value would
    // create it, and later reads would no longer get their fallback.
    const bool had = settings->contains(key);
    const QVariant old = settings->value(key);
    settings->setValue(key, value);
    QString error;
    // setValue alone does not show whether the file can be written; the result of the sync
    // decides.
    if (syncSettings(settings, &error))
        return true;
    if (had)
        settings->setValue(key, old);
    else
        settings->remove(key);
    Prompts::instance().warning(this, QStringLiteral("提示"), what + QStringLiteral("未能保存：") + error);
    return false;
}

int ConfigPage::currentRow() const
{
    return pageStack ? pageStack->currentIndex() : -1;
}

void ConfigPage::refreshNavIcons()
{
    if (!navList)
        return;
    // The list's own palette: the skin sheets colour the list's text, not
    // the plain page. Polishing first takes the sheet in force now.
    navList->ensurePolished();
    const QColor color = navList->palette().color(QPalette::Current, QPalette::Text);
    const QColor selectedColor = navList->palette().color(QPalette::Current, QPalette::HighlightedText);
    for (int row = 0; row < navList->count(); ++row) {
        QListWidgetItem *item = navList->item(row);
        const QString path = item->data(Qt::UserRole).toString();
        if (path.isEmpty())
            continue;
        // The icon is redrawn from its file in both colours on each call, because a finished
        // pixmap cannot be tinted again through "currentColor".
        const QSize size(m.navIconSize, m.navIconSize);
        QIcon icon = colorizedSvgIcon(path, color, size);
        // The selected row draws on the highlight: its icon takes the
        // highlighted text colour, so it stays visible.
        const QIcon selected = colorizedSvgIcon(path, selectedColor, size);
        icon.addPixmap(selected.pixmap(size), QIcon::Selected);
        item->setIcon(icon);
    }
}

// The colour is put into the SVG's text before parsing, as "#rrggbb", so any alpha in it is
// dropped. The fallback icon keeps the file's own colours.
QIcon ConfigPage::colorizedSvgIcon(const QString &path, const QColor &color, const QSize &size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon(path);
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("currentColor"), color.name(QColor::HexRgb));
    QSvgRenderer renderer(text.toUtf8());
    if (!renderer.isValid())
        return QIcon(path);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap holds device pixels while the painter works in logical ones: a 16x16 icon at
    // ratio 2 gets a 32x32 pixmap but is still rendered into a 16x16 rectangle.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content; without the fill, leftovers could show around the
    // drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return QIcon(pixmap);
}

bool ConfigPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == chatInput && chatInput && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true swallows the key, so no line break enters the text. Modifiers are not
        // looked at: Shift+Return sends as well. The box is not emptied here.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit sendchats(chatInput->toPlainText());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConfigPage::setNavRowVisible(bool visible)
{
    if (chatNavItem && chatNavItem->listWidget())
        chatNavItem->setHidden(!visible);
    // Hiding the list item does not change the stack's page, so the chat page has to be left
    // explicitly. Going through navList moves the marked row and the page together; the stack is
    // set directly only without a list. Showing the row again does not return to the chat page.
    if (!visible && pageStack && pageStack->currentWidget() == chatPage) {
        if (navList)
            navList->setCurrentRow(LinkRow);
        else
            pageStack->setCurrentIndex(LinkRow);
    }
}

void ConfigPage::setLanLinkChecked(bool on)
{
    // The program-wide flag is set even when the check box has not been built; the blocker keeps
    // the box from reporting this as a user's click.
    lanLinkEnabled = on;
    if (lanLinkCheck) {
        const QSignalBlocker block(lanLinkCheck);
        lanLinkCheck->setChecked(on);
    }
}

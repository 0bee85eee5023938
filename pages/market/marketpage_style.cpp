// The market page's own style sheets for each skin (light 0, dark 1,
// gray 2); the skin sheets style the rest through object names and the
// xGroupFrame, xSurfaceCheck and class properties.

#include "marketpage.h"

#include "embeddednavchartpanel.h"
#include "colorcontrast.h"
#include "globals.h"
#include "smoothradiobutton.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QLabel>
#include <QSplitter>
#include <QFontMetrics>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace {

// Scales a size by uiScaleFactor and drops the fraction, with least as the floor: S(4, 4) gives 6
// at a factor of 1.5, and 4 rather than 3 at 0.8.
int S(double n, int least)
{
    return std::max(least, int(n * uiScaleFactor));
}

} // namespace

// Shades the accent away from the skin's ground: darker(135) divides its brightness by 1.35 on the
// light skin, lighter(135) multiplies it by 1.35 on the two dark ones.
QColor MarketPage::hotTitleColor()
{
    QColor color(skinColorTable.accentText);
    // An accent text that Qt cannot read as a colour gives an invalid QColor, so a fixed colour
    // takes its place before the shading.
    if (!color.isValid())
        color = QColor(QStringLiteral("#b8860b"));
    return skinIndex == 0 ? color.darker(135) : color.lighter(135);
}

// Names the same look for the hover, pressed and checked states, so that a skin sheet's rules for
// QPushButton do not show through on a link. The colour is fixed in the returned text, which is
// why applyTheme hands the links a new sheet after a skin change.
QString MarketPage::linkButtonStyle()
{
    const QString color = skinIndex == 1   ? QStringLiteral("#E0E0E0")
                          : skinIndex == 2 ? QStringLiteral("#D4D4D4")
                                           : QStringLiteral("#303030");
    return QStringLiteral("QPushButton{background:transparent;border:none;color:%1;}"
                          "QPushButton:hover{background:transparent;border:none;color:%1;}"
                          "QPushButton:pressed{background:transparent;border:none;color:%1;}"
                          "QPushButton:checked{background:transparent;border:none;color:%1;}")
        .arg(color);
}

namespace {

// The ground of the skin sheets' red action buttons.
QColor redButtonGround()
{
    // These must stay equal to the button colours in the skin sheets: markSheet measures contrast
    // against them, and a stale value here would let an unreadable mark pass.
    return QColor(skinIndex == 1 ? "#c00000" : skinIndex == 2 ? "#b00000" : "#e02020");
}

// A mark on the update button (new data, the update done) in a colour that
// reads on the button's red: the colour itself where it reads, else a shade
// of its hue. On the light skin's bright red only a shade next to white
// reads, which no one could tell from the button's plain white text, so
// there the mark sits on that skin's deeper red, where its hue shows.
QString markSheet(const QString &color)
{
    const QColor mark(color);
    const QColor red = redButtonGround();
    // A bare colour declaration leaves the button's ground, border and states to the skin sheet,
    // so it is preferred wherever the contrast allows it.
    if (contrastRatio(mark, red) >= 4.5)
        return QStringLiteral("color: %1;").arg(color);
    // The lowest channel tells how far the shade is from white: #ffdfdf has 223, which is 32 away
    // and is kept, while #ffe0e0 is 31 away and goes on to the deeper red.
    const QColor shade = readableShade(mark, red, 4.5);
    // Told apart from white by its hue, which a ratio of lightness misses.
    if (255 - std::min({shade.red(), shade.green(), shade.blue()}) >= 32)
        return QStringLiteral("color: %1;").arg(shade.name());
    const QColor deeper(QStringLiteral("#b00000"));
    // Replacing the ground here overrides the skin sheet's own states too, so hover, pressed and
    // disabled are spelled out; without them the button would stop reacting to the mouse and would
    // not look disabled.
    return QStringLiteral("QPushButton{color:%1;background-color:%2;border:1px solid %2;}"
                          "QPushButton:hover{background-color:%3;border-color:%3;}"
                          "QPushButton:pressed{background-color:#900000;border-color:#900000;}"
                          "QPushButton:disabled{background-color:#ffffff;color:#a0a0a0;border-color:#c0c0c0;}")
        .arg(readableShade(mark, deeper, 4.5).name(), deeper.name(), QStringLiteral("#9a0000"));
}

// The mark's colour: as given, or the skin's accent for an empty one.
QString markColor(const QString &color)
{
    if (!color.isEmpty())
        return color;
    return QColor(skinColorTable.accentText).isValid() ? skinColorTable.accentText : QStringLiteral("#00a2fa");
}

} // namespace

// Styles the button and leaves two properties for applyTheme. xMarkColor keeps the colour as it
// was passed, even when empty, so that an empty one resolves to the new accent after a skin
// change. xMarkSheet keeps the sheet just set, so it must be read back after setStyleSheet; a
// later difference shows that other code has styled the button.
void MarketPage::markUpdateButton(const QString &color)
{
    updateButton->setStyleSheet(markSheet(markColor(color)));
    updateButton->setProperty("xMarkColor", color);
    updateButton->setProperty("xMarkSheet", updateButton->styleSheet());
}

void MarketPage::showDataUpdated()
{
    updateButton->setText(QStringLiteral("更新模型"));
    markUpdateButton(QString());
}

// Restyles the page's own widgets for the current skinIndex and can be repeated on each skin
// change. The radios, labels and updateButton are used without a null check, so they must be built
// before the first call; the two link hosts may still be null.
void MarketPage::applyTheme()
{
    struct Colors
    {
        const char *background, *text, *accent, *ring;
    };
    // The values follow the field order background, text, accent, ring. An index other than 1 or 2
    // gets the light colours.
    const Colors c = skinIndex == 1   ? Colors{"#300000", "#E0E0E0", "#ffb20c", "#8a5b5b"}
                     : skinIndex == 2 ? Colors{"#252526", "#D4D4D4", "#ffb20c", "#6a6a6a"}
                                      : Colors{"#ffffff", "#404040", "#b00000", "#9a9a9a"};
    const QString text = QString::fromLatin1(c.text);
    // The casts give the list one element type, which the range loop needs in order to deduce it
    // from the braces.
    for (QWidget *radio : {static_cast<QWidget *>(mainBoardRadio), static_cast<QWidget *>(chiNextRadio),
                           static_cast<QWidget *>(allBoardsRadio)})
        SmoothRadioButton::applyColors(radio, text, QString::fromLatin1(c.ring), QString::fromLatin1(c.background),
                                       QString::fromLatin1(c.accent));
    clockLabel->setStyleSheet(QStringLiteral("color:%1;").arg(text));
    newsLabel->setStyleSheet(QStringLiteral("color:%1;padding-left:%2px;").arg(text).arg(S(4, 4)));
    breadthLabel->setStyleSheet(QStringLiteral("color:%1;").arg(text));
    const QString title = QStringLiteral("color:%1;font-weight:bold;").arg(hotTitleColor().name());
    conceptTitle->setStyleSheet(title);
    industryTitle->setStyleSheet(title);
    // The link buttons built in an earlier skin.
    const QString links = linkButtonStyle();
    for (QWidget *host : {conceptLinkHost, customHotsHost}) {
        if (!host)
            continue;
        // findChildren also goes into nested widgets, so the xSkinLink property picks out the
        // links and leaves other buttons in the host with their own style.
        for (QPushButton *button : host->findChildren<QPushButton *>()) {
            if (button->property("xSkinLink").toBool())
                button->setStyleSheet(links);
        }
    }
    // The update button's mark in this skin, unless something styled it since.
    const QVariant marked = updateButton->property("xMarkSheet");
    // The property is invalid until the button is first marked, so an unmarked button stays
    // untouched. Marking again works out the contrast against the new skin's red and stores the
    // new sheet for the next comparison.
    if (marked.isValid() && updateButton->styleSheet() == marked.toString())
        markUpdateButton(updateButton->property("xMarkColor").toString());
}

// The entry point for a full restyle: first the hot buttons, then the tabs, the page's own widgets
// and the splitter, and last the child pages, which are skipped while they do not exist.
void MarketPage::applyLabelStyles()
{
    const QString industryStyle = QStringLiteral("background-color: transparent;color: %1;border: 1px;"
                                                 "font-weight: bold;font-size: %2px;")
                                      .arg(skinColorTable.accentText, QString::number(14 * uiScaleFactor));
    for (QAbstractButton *button : qAsConst(hotIndustryButtons))
        button->setStyleSheet(industryStyle);
    // The concept buttons take the shaded title colour, matching the bold titles set in
    // applyTheme, while the industry buttons above use the accent unshaded.
    const QString conceptStyle = QStringLiteral("background-color: transparent;color: %1;border: 0px;"
                                                "text-align:center;")
                                     .arg(hotTitleColor().name());
    for (QAbstractButton *button : qAsConst(hotConceptButtons))
        button->setStyleSheet(conceptStyle);
    applyLeftTabStyle();
    applyRightTabStyle();
    applyTheme();
    applySplitterStyle();
    if (fightPage)
        fightPage->repolishChecks();
    if (limitUpPage)
        limitUpPage->applyTheme();
    if (modelTab)
        modelTab->applyTheme();
    if (embeddedPanel)
        embeddedPanel->applyTheme();
}

void MarketPage::applyLeftTabStyle()
{
    const QString concept = skinColorTable.accentText;
    QString bar;
    LeftTabColors colors;
    if (skinIndex == 0) {
        bar = QStringLiteral("#f3f3f3");
        // The braces fill LeftTabColors by position, so a change to the order of its fields has to
        // be repeated in the three skin branches.
        colors = {QStringLiteral("rgba(128,0,0,0.10)"), QStringLiteral("transparent"), concept,
                  QStringLiteral("#505050"), QStringLiteral("rgba(128,0,0,0.06)")};
    } else if (skinIndex == 1) {
        bar = QStringLiteral("#300000");
        colors = {QStringLiteral("#400000"), QStringLiteral("#200000"), QStringLiteral("#ffffff"),
                  QStringLiteral("#f0d6d6"), QStringLiteral("#7a2a2a")};
    } else {
        bar = QStringLiteral("#1f1f1f");
        colors = {QStringLiteral("rgba(255,255,255,0.08)"), QStringLiteral("transparent"), concept,
                  QStringLiteral("#aaaaaa"), QStringLiteral("rgba(255,255,255,0.05)")};
    }
    if (leftTabBar)
        leftTabBar->setStyleSheet(QStringLiteral("#marketLeftTabBar{background:%1;}").arg(bar));
    for (QToolButton *button : {chartTabButton, conceptTabButton})
        if (button)
            styleLeftTabButton(colors, button, button->isChecked());
}

// The sheet has no :checked rule; the checked state is written into it as plain values. A button
// therefore has to be styled again whenever its state changes, or it keeps the look of the old
// one. Hover borrows the checked text colour.
void MarketPage::styleLeftTabButton(const LeftTabColors &colors, QToolButton *button, bool checked)
{
    if (!button)
        return;
    // Each arg call fills the lowest markers still left, so the calls must stay in this order: %1
    // to %3, then the font size as %4, then %5 and %6.
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:6px 0px;background:%1;color:%2;"
                                         "font-weight:%3;font-size:%4px;}QToolButton:hover{background:%5;color:%6;}")
                              .arg(checked ? colors.checkedBackground : colors.plainBackground,
                                   checked ? colors.checkedText : colors.plainText,
                                   checked ? QStringLiteral("700") : QStringLiteral("500"))
                              .arg(S(12, 11))
                              .arg(colors.hover, colors.checkedText));
}

void MarketPage::applyRightTabStyle()
{
    if (!rightTabWidget)
        return;
    // pane, border, tab, hover, selected tab, tab text, selected text
    const QStringList c = QString::fromLatin1(skinIndex == 1   ? "#000000 #600000 #180808 #300000 #400000 #d8c3c3 #ffcf66"
                                              : skinIndex == 2 ? "#1E1E1E #2a2a2a #252526 #2D2D30 #2a2a2a #D4D4D4 #ffb20c"
                                                               : "#ffffff #dcdcdc #f3f3f3 #ececec #ffffff #505050 #b00000")
                              .split(QLatin1Char(' '));
    // The chosen tab is drawn in bold, but the bar sizes its tabs for the
    // plain face: each tab is made wide enough for the bold title.
    QFont bold = rightTabWidget->tabBar()->font();
    // Only this copy of the font turns bold, for measuring; the bar's own font is unchanged.
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    int widestBold = 0;
    // One min-width rule covers the whole bar, so the widest title decides for all tabs: a bold
    // width of 61 with 2 pixels to spare gives 63, which beats the 48 floor at a factor of 1. Tabs
    // added or renamed later need another call.
    for (int i = 0; i < rightTabWidget->count(); ++i)
        widestBold = std::max(widestBold, boldMetrics.horizontalAdvance(rightTabWidget->tabText(i)) + 2);
    // The colours are not used in list order: %1 is the border c[1] and %2 the pane c[0], and
    // after the two sizes %5 to %9 take tab, tab text, hover, selected tab and selected text.
    rightTabWidget->setStyleSheet(
        QStringLiteral("QTabWidget#rightTabWidget::pane{border:1px solid %1;border-top-left-radius:0px;"
                       "border-top-right-radius:6px;border-bottom-left-radius:0px;border-bottom-right-radius:6px;"
                       "background:%2;}"
                       "QTabWidget#rightTabWidget QTabBar::tab{min-width:%3px;height:%4px;margin-top:0;"
                       "padding:0 10px;border:none;border-top-left-radius:6px;border-top-right-radius:6px;"
                       "background:%5;color:%6;}"
                       "QTabWidget#rightTabWidget QTabBar::tab:hover{background:%7;color:#ffffff;}"
                       "QTabWidget#rightTabWidget QTabBar::tab:selected{background:%8;color:%9;font-weight:700;}")
            .arg(c[1], c[0])
            .arg(std::max(S(48, 48), widestBold))
            .arg(std::max(S(20, 20), boldMetrics.height()))
            .arg(c[2], c[5], c[3], c[4], c[6]));
}

void MarketPage::applySplitterStyle()
{
    if (!mainSplitter)
        return;
    const QString handle = skinIndex == 1   ? QStringLiteral("#600000")
                           : skinIndex == 0 ? QStringLiteral("#dcdcdc")
                                            : QStringLiteral("#3A3A3A");
    // A sheet set on the splitter also reaches the splitters nested inside it, so both handle
    // directions are given. The last rule strips the border from direct child widgets, leaving the
    // handle as the dividing line.
    mainSplitter->setStyleSheet(QStringLiteral("QSplitter::handle:vertical{background-color:%1;height:1px;margin:0px;}"
                                               "QSplitter::handle:horizontal{background-color:%1;width:1px;margin:0px;}"
                                               "QSplitter > QWidget{border:none;}")
                                    .arg(handle));
}

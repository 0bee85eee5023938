// The training room in the program's three skins: what the program-wide
// style sheet does not reach (inputs, tabs, result list, tool-bar icons,
// header, chart views, reference line).

#include "histroypage.h"

#include "chartpagestyle.h"
#include "chartservice.h"
#include "colorcontrast.h"
#include "coloredtableview.h"
#include "commondrawtools.h"
#include "drawingtoolcatalog.h"
#include "favorites.h"
#include "globals.h"
#include "texteditwithim.h"
#include "pairview.h"
#include "replayresultitemwidget.h"
#include "scaledpx.h"
#include "smoothradiobutton.h"
#include "svgicons.h"
#include "texteditwithim.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// Dresses the page for the current skinIndex: a lookup turns the skin number into one set of
// colours, and a single pass hands these to the page sheet, tabs, result list, icons, chart views
// and notes editor. The pass reads live state such as the checked tab, the rows in the list and
// the header's present texts, so it has to run again after a skin change. Parts of the room that
// may not exist yet are tested for null and passed over. The tool bar's buttons are put in order
// before their icons are tinted, and the header is refilled last.
struct RoomPalette
{
    // paletteOf fills the fields by position, and nearly all are strings, so two swapped entries
    // would still compile. Add or move a field here and in its three lists together.
    QString inputBackground;
    QString inputHover;
    QString text;
    QString border;
    QString accent;
    QString radioRing;
    QString iconNormal;
    QString iconHover;
    QString toggleNormal;
    QString toggleActive;
    QString tacticsBorder;
    QString tacticsBackground;
    QString plainItem;
    // The chart views count their themes differently from the skins: skin 0 is theme 1, skin 1 is
    // theme 0 and skin 2 is theme 2.
    int viewTheme;
    QColor viewBackground;
};

// A number other than 0 and 2 falls through to the last list. applyStoneRoomTheme turns away
// anything outside 0..2 first, so there that list means skin 1.
RoomPalette paletteOf(int skin)
{
    if (skin == 0)
        return {"#ffffff", "#f5f5f5", "#404040", "#d0d0d0", "#b00000", "#9a9a9a", "#404040",
                "#000000", "#404040", "#000000", "#dcdcdc", "#f3f3f3", "#5b6472", 1, QColor("#ffffff")};
    // The view background has alpha 0 here, fully transparent, where the other two skins give
    // opaque white and black.
    if (skin == 2)
        return {"#252526", "#2D2D30", "#D4D4D4", "#3A3A3A", "#ffb20c", "#6a6a6a", "#aaaaaa",
                "#ffffff", "#aaaaaa", "#ffffff", "#3A3A3A", "#2a2a2a", "#b9c0cc", 2, QColor(0, 0, 0, 0)};
    // The panel toggles in the icons' grey: the dark reds vanished on the
    // panels' near-black.
    return {"#300000", "#400000", "#E0E0E0", "#600000", "#ffb20c", "#8a5b5b", "#aaaaaa",
            "#ffffff", "#aaaaaa", "#ffffff", "#600000", "#400000", "#b9c0cc", 0, QColor("#000000")};
}

// The placeholders are %1 border, %2 background, %3 text, %4 hover background and %5 accent,
// filled in that order by one arg() call. A percent sign followed by a digit in a new rule would
// be taken for a placeholder too.
const char *const pageSheet =
    // The room's buttons are compact: their heights follow the font.
    "QPushButton#redbutton,QPushButton#primaryButton{padding-top:1px;padding-bottom:1px;}"
    "QToolButton#stoneRoomModeButton{padding-top:0px;padding-bottom:0px;}"
    "QComboBox QAbstractItemView::item{padding:2px;}"
    "QLineEdit#stoneRoomInput{border:1px solid %1;border-radius:6px;background:%2;color:%3;padding:2px 6px;"
    "selection-background-color:%5;selection-color:#000000;}"
    "QLineEdit#stoneRoomInput:hover{background:%4;}"
    "QLineEdit#stoneRoomInput:focus{border:1px solid %5;}"
    "QSpinBox#stoneRoomEnergyHotDaysSpinBox,QSpinBox#stoneRoomEnergyHotStartSpinBox,"
    "QSpinBox#stoneRoomTacticsFontSizeSpinBox{border:1px solid %1;border-radius:6px;background:%2;color:%3;"
    "padding:2px 6px;}"
    "QSpinBox#stoneRoomEnergyHotDaysSpinBox:hover,QSpinBox#stoneRoomEnergyHotStartSpinBox:hover,"
    "QSpinBox#stoneRoomTacticsFontSizeSpinBox:hover{background:%4;}"
    "QSpinBox#stoneRoomEnergyHotDaysSpinBox:focus,QSpinBox#stoneRoomEnergyHotStartSpinBox:focus,"
    "QSpinBox#stoneRoomTacticsFontSizeSpinBox:focus{border:1px solid %5;}"
    "QSpinBox#stoneRoomEnergyHotDaysSpinBox::up-button,QSpinBox#stoneRoomEnergyHotDaysSpinBox::down-button,"
    "QSpinBox#stoneRoomEnergyHotStartSpinBox::up-button,QSpinBox#stoneRoomEnergyHotStartSpinBox::down-button,"
    "QSpinBox#stoneRoomTacticsFontSizeSpinBox::up-button,QSpinBox#stoneRoomTacticsFontSizeSpinBox::down-button"
    "{border:none;background:transparent;width:14px;}";

// Unpolish followed by polish makes the style work out the sheet's rules for the widget afresh.
// Null is accepted, which lets the theme pass hand over the two bars untested.
void repolish(QWidget *widget)
{
    if (!widget)
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

void HistroyPage::applyStoneRoomTheme()
{
    if (skinIndex < 0 || skinIndex > 2)
        return; // no such skin: the page stays as it is
    if (favorites)
        favorites->refreshItemStyles();
    refreshToolBarButtons();
    const RoomPalette c = paletteOf(skinIndex);
    // The same size as BarSizes::icon, so icons rendered here fit the icon size that
    // refreshToolBarButtons gives the buttons.
    const int side = scaledPx(16, 14);
    const QSize iconSize(side, side);

    setStyleSheet(QString::fromLatin1(pageSheet).arg(c.border, c.inputBackground, c.text, c.inputHover, c.accent));
    for (QLineEdit *input : findChildren<QLineEdit *>(QStringLiteral("stoneRoomInput")))
        repolish(input);
    if (auto *tactics = findChild<QLabel *>(QStringLiteral("stoneRoomTacticsHeader"))) {
        // The notes' gold, in a shade that reads on the skin's ground.
        const QString gold = readableShade(QColor(QStringLiteral("#eab30a")), QColor(c.tacticsBackground), 4.5).name();
        // The number of a placeholder picks its argument, not its place in the text: the colour
        // comes first in the sheet but is %3, the gold.
        tactics->setStyleSheet(QStringLiteral("color:%3;border-top:1px solid %1;padding-left:3px;"
                                              "background-color:%2;")
                                   .arg(c.tacticsBorder, c.tacticsBackground, gold));
    }
    if (auto *explore = findChild<QPushButton *>(QStringLiteral("stoneRoomExploreLink"))) {
        // The skin's link colour, a shade further from the ground under the mouse.
        const QColor link = QApplication::palette().color(QPalette::Link);
        // Lightness runs from 0 to 255. A link of #004080 has lightness 64, so it is darkened, its
        // strongest channel going from 128 to about 98; a light link is brightened instead.
        const QColor hover = link.lightness() < 128 ? link.darker(130) : link.lighter(125);
        explore->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:0;color:%1;}"
                                              "QPushButton:hover{color:%2;}")
                                   .arg(link.name(), hover.name()));
    }
    if (leftTabGroup) {
        for (QAbstractButton *button : leftTabGroup->buttons()) {
            // The ring colour depends on which tab is checked at this moment: the accent for the
            // checked one, the plain ring for the others.
            SmoothRadioButton::applyColors(button, c.text, button->isChecked() ? c.accent : c.radioRing,
                                           c.inputBackground, c.accent);
            button->update();
        }
    }
    if (replayList) {
        replayList->setStyleSheet(
            QStringLiteral("QListWidget#stoneRoomReplayList{background:transparent;border:none;outline:none;}"
                           "QListWidget#stoneRoomReplayList::item{border:none;padding:0px;}"
                           "QListWidget#stoneRoomReplayList::item:selected{background:transparent;}"));
        // Rows shown by a widget of their own style themselves.
        for (int row = 0; row < replayList->count(); ++row) {
            QListWidgetItem *item = replayList->item(row);
            // A row without a widget fails the cast and gets its text colour from the palette. A
            // row with a widget of some other class matches neither branch and is left alone.
            if (auto *result = dynamic_cast<ReplayResultItemWidget *>(replayList->itemWidget(item)))
                result->applyTheme();
            else if (!replayList->itemWidget(item))
                item->setForeground(QColor(c.plainItem));
        }
    }

    // The checked colour is white in all three skins and replaces the black that buildTint gave
    // the bar when it was built.
    tintToolBarIcons({QColor(c.iconNormal), QColor(c.iconHover), QColor(QStringLiteral("#ffffff"))});
    const QHash<int, DrawingToolInfo> index = drawToolIndex();
    for (QAction *action : qAsConst(commonDrawToolActions)) {
        // The action's data holds the tool id that rebuildCommonDrawToolActions stored. An id the
        // catalogue does not know keeps its icon.
        const auto it = index.constFind(action->data().toInt());
        if (it != index.constEnd())
            action->setIcon(loadThemedIcon(it->iconPath, QColor(c.iconNormal), iconSize));
    }
    if (stepLabel)
        stepLabel->setPixmap(renderTintedSvgIcon(QStringLiteral(":/icon/svg/step.svg"), iconSize, QColor(c.iconNormal)));
    for (QToolButton *toggle : {energyToggle, secretsToggle}) {
        if (!toggle)
            continue;
        toggle->setIconSize(iconSize);
        toggle->setIcon(makePanelToggleIcon(iconSize, QColor(c.toggleNormal), QColor(c.toggleActive)));
    }
    repolish(periodBar);
    repolish(toolBar);
    for (ColoredTableView *table : {hisLimitupTable, energyTable}) {
        // A table paints its rows in its viewport, so the repaint has to be asked for there.
        if (table)
            table->viewport()->update();
    }

    if (tacticsEditor) {
        QPalette pal = tacticsEditor->palette();
        pal.setBrush(QPalette::All, QPalette::Text, skinColorTable.neutralTextColor);
        tacticsEditor->setPalette(pal);
        if (foregroundFollowsSkin) {
            QTextCharFormat format = tacticsEditor->currentCharFormat();
            // Without a foreground of its own, text typed from here on takes the palette's text
            // colour set just above. Text already given a colour keeps it.
            format.clearForeground();
            tacticsEditor->setCurrentCharFormat(format);
        }
        updateColorButtons();
    }
    if (chartService) {
        for (PairView *view : {mainView(), subView()}) {
            if (view)
                view->setTheme(c.viewTheme, c.viewBackground);
        }
        for (QSplitter *splitter : findChildren<QSplitter *>())
            repolish(splitter);
    }
    updateCompareOverlays();

    // Five labels are read by index, so a list of another size is skipped. In realtime mode with a
    // code pending, the labels still belong to the stock shown before and must not be fed back as
    // the current one.
    if (headerLabels.size() == 6 && (!realtimeMode || !headerCodePending)) {
        updateStockHeader(headerLabels[0]->text(), headerLabels[1]->text(), headerNumber(headerLabels[2]),
                          headerNumber(headerLabels[3]), headerNumber(headerLabels[4]));
    }
}

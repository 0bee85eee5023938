/*
 * Builds the menu switches for the five 缠论 overlays and runs their style dialog, with the saved
 * settings as the only state. A switch's position in the menu is the index that addChanFlagEntries
 * hands to its callback and that saveChanFlag takes back, so both lists must keep one order.
 */
#include "chanmenu.h"

#include "chanapisettingsdialog.h"
#include "kchartwidget_menu.h"
#include "prompts.h"

#include <QAction>
#include <QMenu>

namespace {

void warnUnsaved(QWidget *parent, const QString &what, const QString &error)
{
    Prompts::instance().warning(parent, QStringLiteral("提示"), what + QStringLiteral("未能保存：") + error);
}

} // namespace

void addChanFlagEntries(QMenu *menu, QObject *context, const std::function<void(int, bool)> &toggled)
{
    const ChanTheoryFlags flags = loadChanTheoryFlags();
    const struct
    {
        const char *text;
        bool on;
    } entries[] = {{"顶底", flags.showFractals},
                   {"笔", flags.showBis},
                   {"线段", flags.showSegments},
                   {"笔中枢", flags.showBiHubs},
                   {"段中枢", flags.showSegmentHubs}};
    for (int i = 0; i < 5; ++i) {
        // The checked state is set before the connect, so filling the menu does not call toggled
        // and saves nothing.
        QAction *action = menu->addAction(QString::fromUtf8(entries[i].text));
        action->setCheckable(true);
        action->setChecked(entries[i].on);
        QObject::connect(action, &QAction::toggled, context, [toggled, i](bool on) { toggled(i, on); });
    }
}

ChanTheoryFlags saveChanFlag(int which, bool on, QWidget *parent)
{
    ChanTheoryFlags flags = loadChanTheoryFlags();
    // Same order as the menu entries: which = 3 is 笔中枢 and sets showBiHubs.
    bool *fields[] = {&flags.showFractals, &flags.showBis, &flags.showSegments, &flags.showBiHubs,
                      &flags.showSegmentHubs};
    if (which < 0 || which >= 5)
        return flags;
    *fields[which] = on;
    QString error;
    if (!saveChanTheoryFlags(flags, &error))
        warnUnsaved(parent, QStringLiteral("缠论开关"), error);
    return flags;
}

bool runChanStyleDialog(QWidget *parent, ChanTheoryStyle *style)
{
    ChanApiSettingsDialog dialog(parent);
    dialog.setStyle(loadChanTheoryStyle());
    // A cancelled dialog leaves *style untouched; a failed save further down still returns true
    // with *style filled.
    if (ChartMenus::runDialog(&dialog) != QDialog::Accepted)
        return false;
    *style = dialog.style();
    QString error;
    if (!saveChanTheoryStyle(*style, &error))
        warnUnsaved(parent, QStringLiteral("缠论样式"), error);
    return true;
}

#include "chanmenu.h"

#include "chanapisettingsdialog.h"
#include "globals.h"
#include "kchartwidget_menu.h"
#include "prompts.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace {

// The saves below sync the file but do not say whether it took the values.
bool checkChanSave(QWidget *parent, const QString &what)
{
    if (!chartSettings)
        return true;
    QString error;
    if (syncSettings(chartSettings, &error))
        return true;
    Prompts::instance().warning(parent, QStringLiteral("提示"), what + QStringLiteral("未能保存：") + error);
    return false;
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
        QAction *action = menu->addAction(QString::fromUtf8(entries[i].text));
        action->setCheckable(true);
        action->setChecked(entries[i].on);
        QObject::connect(action, &QAction::toggled, context, [toggled, i](bool on) { toggled(i, on); });
    }
}

ChanTheoryFlags saveChanFlag(int which, bool on, QWidget *parent)
{
    ChanTheoryFlags flags = loadChanTheoryFlags();
    bool *fields[] = {&flags.showFractals, &flags.showBis, &flags.showSegments, &flags.showBiHubs,
                      &flags.showSegmentHubs};
    if (which < 0 || which >= 5)
        return flags;
    *fields[which] = on;
    saveChanTheoryFlags(flags);
    checkChanSave(parent, QStringLiteral("缠论开关"));
    return flags;
}

bool runChanStyleDialog(QWidget *parent, ChanTheoryStyle *style)
{
    ChanApiSettingsDialog dialog(parent);
    dialog.setStyle(loadChanTheoryStyle());
    if (ChartMenus::runDialog(&dialog) != QDialog::Accepted)
        return false;
    *style = dialog.style();
    saveChanTheoryStyle(*style);
    checkChanSave(parent, QStringLiteral("缠论样式"));
    return true;
}

/*
 * Maps six check boxes to six boolean parameters of a Chan-theory instance and back. The check
 * boxes are the only state: setInstance() sets them and instance() reads them under the same keys,
 * so a key must be changed in both places. These switches travel in the instance's params and are
 * separate from the ChanTheoryFlags record.
 */
#include "chantheorysettingsdialog.h"

#include "settingsdialogparts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QJsonObject>

using namespace SettingsDialogParts;

ChanTheorySettingsDialog::ChanTheorySettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("缠论主图设置"));

    auto *form = new QFormLayout;
    // Takes the member pointer by reference, so the new box is stored in the member itself. The
    // empty row label puts the box in the form's field column.
    const auto add = [this, form](QCheckBox *&box, const QString &text) {
        box = new QCheckBox(text, this);
        box->setChecked(true);
        form->addRow(QString(), box);
    };
    add(showBiCheck, QStringLiteral("显示笔"));
    add(showSegCheck, QStringLiteral("显示线段"));
    add(showBiCenterCheck, QStringLiteral("显示笔中枢"));
    add(showSegCenterCheck, QStringLiteral("显示段中枢"));
    add(showBiCenterAxisCheck, QStringLiteral("显示笔中枢中轴"));
    add(showLevelTextCheck, QStringLiteral("显示中枢级别文字"));
    finishDialog(this, form);
}

// Each switch falls back to true, so an instance with no parameters shows everything, just as a
// newly built dialog does.
void ChanTheorySettingsDialog::setInstance(const IndicatorInstance &instance)
{
    const QJsonObject &p = instance.params;
    showBiCheck->setChecked(boolParam(p, QStringLiteral("showBi"), true));
    showSegCheck->setChecked(boolParam(p, QStringLiteral("showSeg"), true));
    showBiCenterCheck->setChecked(boolParam(p, QStringLiteral("showBiCenter"), true));
    showSegCenterCheck->setChecked(boolParam(p, QStringLiteral("showSegCenter"), true));
    showBiCenterAxisCheck->setChecked(boolParam(p, QStringLiteral("showBiCenterAxis"), true));
    showLevelTextCheck->setChecked(boolParam(p, QStringLiteral("showLevelText"), true));
}

// Writes all six switches, including those left at their default, so the result does not depend on
// the fallbacks when it is read again.
IndicatorInstance ChanTheorySettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::ChanTheory;
    out.enabled = true;
    out.params.insert(QStringLiteral("showBi"), showBiCheck->isChecked());
    out.params.insert(QStringLiteral("showSeg"), showSegCheck->isChecked());
    out.params.insert(QStringLiteral("showBiCenter"), showBiCenterCheck->isChecked());
    out.params.insert(QStringLiteral("showSegCenter"), showSegCenterCheck->isChecked());
    out.params.insert(QStringLiteral("showBiCenterAxis"), showBiCenterAxisCheck->isChecked());
    out.params.insert(QStringLiteral("showLevelText"), showLevelTextCheck->isChecked());
    // Colour, width and pen style have no controls here, so these fixed values replace whatever
    // the edited instance had.
    out.color = QColor(Qt::white);
    out.width = 1;
    out.penStyle = 2;
    return out;
}

/*
 * Edits the colour and pen style of the two lines of a double-track instance. The colours are kept
 * in members and shown on swatch buttons, while the pen styles are kept only in their combo boxes.
 * Both lines are stored in the instance's params, with pen styles as names, so setInstance() and
 * instance() convert between name, style number and combo index in opposite directions.
 */
#include "doubletracklinesettingsdialog.h"

#include "indicatorseries.h"
#include "settingsdialogparts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QPushButton>

using namespace SettingsDialogParts;

namespace {

// Exact names only: "dash" in lower case is no style and reads as solid.
int indexOfStyleName(const QJsonObject &params, const QString &key)
{
    // Goes from name to style number to combo index; instance() runs the same chain backwards. A
    // missing key or a value that is not a string arrives as an empty name.
    return penStyleIndex(penStyleFromName(params.value(key).toString()));
}

} // namespace

DoubleTrackLineSettingsDialog::DoubleTrackLineSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("双轨线设置"));

    redPenStyleCombo = makePenStyleCombo(this);
    yellowPenStyleCombo = makePenStyleCombo(this);
    redButton = makeSwatch(this);
    yellowButton = makeSwatch(this);
    connect(redButton, &QPushButton::clicked, this, &DoubleTrackLineSettingsDialog::chooseRedColor);
    connect(yellowButton, &QPushButton::clicked, this, &DoubleTrackLineSettingsDialog::chooseYellowColor);
    // Set after the buttons exist and painted at once, so the dialog is usable without a call to
    // setInstance().
    redColor = QColor(Qt::red);
    yellowColor = QColor(Qt::yellow);
    paintSwatch(redButton, redColor);
    paintSwatch(yellowButton, yellowColor);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("红线颜色"), redButton);
    form->addRow(QStringLiteral("红线线型"), redPenStyleCombo);
    form->addRow(QStringLiteral("黄线颜色"), yellowButton);
    form->addRow(QStringLiteral("黄线线型"), yellowPenStyleCombo);
    finishDialog(this, form);
}

void DoubleTrackLineSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    const QJsonObject &p = instance.params;
    // A missing colour falls back to plain red or yellow; the instance's own colour is not
    // consulted, since it describes neither line.
    redColor = colorParam(p, QStringLiteral("redColor"), Qt::red);
    yellowColor = colorParam(p, QStringLiteral("yellowColor"), Qt::yellow);
    redPenStyleCombo->setCurrentIndex(indexOfStyleName(p, QStringLiteral("redPenStyle")));
    yellowPenStyleCombo->setCurrentIndex(indexOfStyleName(p, QStringLiteral("yellowPenStyle")));
    // The buttons do not follow the members by themselves, so they are repainted once both colours
    // are known.
    paintSwatch(redButton, redColor);
    paintSwatch(yellowButton, yellowColor);
}

// Builds the instance from the current controls alone. It is always enabled, and parameters other
// than these four are not carried over from the one passed to setInstance().
IndicatorInstance DoubleTrackLineSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::DoubleTrackLine;
    out.enabled = true;
    out.params.insert(QStringLiteral("redColor"), redColor.name());
    // Stored as a name rather than the combo index, so the parameter does not depend on the order
    // of the entries in the box.
    out.params.insert(QStringLiteral("redPenStyle"), penStyleName(penStyleOfIndex(redPenStyleCombo->currentIndex())));
    out.params.insert(QStringLiteral("yellowColor"), yellowColor.name());
    out.params.insert(QStringLiteral("yellowPenStyle"),
                      penStyleName(penStyleOfIndex(yellowPenStyleCombo->currentIndex())));
    // Fixed values: what the user chose for the two lines is in the params above, and the dialog
    // has no width control.
    out.color = QColor(Qt::white);
    out.width = 1;
    out.penStyle = 3;
    return out;
}

// Works on redColor, the member instance() reads, so a chosen colour is part of the next result
// without further steps.
void DoubleTrackLineSettingsDialog::chooseRedColor()
{
    chooseSwatchColor(this, redButton, &redColor, QStringLiteral("选择红线颜色"));
}

void DoubleTrackLineSettingsDialog::chooseYellowColor()
{
    chooseSwatchColor(this, yellowButton, &yellowColor, QStringLiteral("选择黄线颜色"));
}

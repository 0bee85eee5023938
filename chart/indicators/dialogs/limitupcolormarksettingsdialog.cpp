/*
 * Edits one colour through a swatch button. The color field holds the choice between setInstance,
 * the colour picker and instance(), and the swatch is repainted whenever setInstance replaces it.
 */
#include "limitupcolormarksettingsdialog.h"

#include "settingsdialogparts.h"

#include <QFormLayout>
#include <QPushButton>

using namespace SettingsDialogParts;

LimitUpColorMarkSettingsDialog::LimitUpColorMarkSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("涨停色标设置"));

    colorButton = makeSwatch(this);
    connect(colorButton, &QPushButton::clicked, this, &LimitUpColorMarkSettingsDialog::chooseColor);
    color = QColor(Qt::yellow);
    paintSwatch(colorButton, color);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("颜色"), colorButton);
    finishDialog(this, form);
}

void LimitUpColorMarkSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    // An instance without a valid colour shows the same yellow as a newly opened dialog, so
    // accepting it unchanged stores yellow.
    color = instance.color.isValid() ? instance.color : QColor(Qt::yellow);
    paintSwatch(colorButton, color);
}

// The colour is all there is to set: params stay empty.
IndicatorInstance LimitUpColorMarkSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::LimitUpColorMark;
    out.enabled = true;
    out.color = color;
    // Width and pen style have no control here, so fixed values are written whatever the loaded
    // instance held.
    out.width = 1;
    out.penStyle = 1;
    return out;
}

void LimitUpColorMarkSettingsDialog::chooseColor()
{
    chooseSwatchColor(this, colorButton, &color, QStringLiteral("选择颜色"));
}

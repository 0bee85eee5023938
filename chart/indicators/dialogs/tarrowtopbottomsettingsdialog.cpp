/*
 * Edits four independent colours and carries them to and from an IndicatorInstance as text in
 * params. Each colour has a swatch button, a member holding the value and a slot that joins the
 * two. The members are what instance() reads; the buttons only display them. The constructor
 * starts from the defaults below, and setInstance replaces all four members before repainting.
 */
#include "tarrowtopbottomsettingsdialog.h"

#include "indicatorseries.h"
#include "settingsdialogparts.h"

#include <QFormLayout>
#include <QJsonObject>
#include <QPushButton>

using namespace SettingsDialogParts;

namespace {

// Used twice, as the starting colours in the constructor and as the fallbacks in setInstance, so a
// new dialog and an instance without stored colours begin alike.
const QColor kTopCandle(Qt::yellow);
const QColor kBottomCandle(Qt::blue);
const QColor kSellText(0, 255, 0);
const QColor kBuyText(Qt::white);

} // namespace

TarrowTopBottomSettingsDialog::TarrowTopBottomSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("Tarrow顶底颜色设置"));

    topCandleButton = makeSwatch(this);
    bottomCandleButton = makeSwatch(this);
    sellTextButton = makeSwatch(this);
    buyTextButton = makeSwatch(this);
    connect(topCandleButton, &QPushButton::clicked, this, &TarrowTopBottomSettingsDialog::chooseTopCandleColor);
    connect(bottomCandleButton, &QPushButton::clicked, this,
            &TarrowTopBottomSettingsDialog::chooseBottomCandleColor);
    connect(sellTextButton, &QPushButton::clicked, this, &TarrowTopBottomSettingsDialog::chooseSellTextColor);
    connect(buyTextButton, &QPushButton::clicked, this, &TarrowTopBottomSettingsDialog::chooseBuyTextColor);
    topCandleColor = kTopCandle;
    bottomCandleColor = kBottomCandle;
    sellTextColor = kSellText;
    buyTextColor = kBuyText;
    // Needs the four buttons created and the four colours assigned, so it comes after both.
    paintSwatches();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("顶部K线"), topCandleButton);
    form->addRow(QStringLiteral("底部K线"), bottomCandleButton);
    form->addRow(QStringLiteral("卖字颜色"), sellTextButton);
    form->addRow(QStringLiteral("买字颜色"), buyTextButton);
    finishDialog(this, form);
}

void TarrowTopBottomSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    // Only params are read; the instance's own colour, width and pen style have no row in the form
    // and are not looked at.
    const QJsonObject &p = instance.params;
    topCandleColor = colorParam(p, QStringLiteral("topCandleColor"), kTopCandle);
    bottomCandleColor = colorParam(p, QStringLiteral("bottomCandleColor"), kBottomCandle);
    sellTextColor = colorParam(p, QStringLiteral("sellTextColor"), kSellText);
    buyTextColor = colorParam(p, QStringLiteral("buyTextColor"), kBuyText);
    paintSwatches();
}

IndicatorInstance TarrowTopBottomSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::TarrowTopBottom;
    out.enabled = true;
    // name() writes "#rrggbb", so yellow becomes "#ffff00" and any alpha is dropped. The keys must
    // match those read in setInstance, or a saved colour would come back as its default.
    out.params.insert(QStringLiteral("topCandleColor"), topCandleColor.name());
    out.params.insert(QStringLiteral("bottomCandleColor"), bottomCandleColor.name());
    out.params.insert(QStringLiteral("sellTextColor"), sellTextColor.name());
    out.params.insert(QStringLiteral("buyTextColor"), buyTextColor.name());
    // The same for each instance built here, whatever setInstance was given.
    out.color = QColor(Qt::white);
    out.width = 3;
    out.penStyle = 1;
    return out;
}

// Like the three slots below, it passes a button together with its own colour member; mixing the
// pairs would repaint one swatch while changing another's value. The result is ignored because a
// cancelled pick changes nothing, and an accepted one has already repainted the swatch.
void TarrowTopBottomSettingsDialog::chooseTopCandleColor()
{
    chooseSwatchColor(this, topCandleButton, &topCandleColor, QStringLiteral("选择顶部K线颜色"));
}

void TarrowTopBottomSettingsDialog::chooseBottomCandleColor()
{
    chooseSwatchColor(this, bottomCandleButton, &bottomCandleColor, QStringLiteral("选择底部K线颜色"));
}

void TarrowTopBottomSettingsDialog::chooseSellTextColor()
{
    chooseSwatchColor(this, sellTextButton, &sellTextColor, QStringLiteral("选择卖字颜色"));
}

void TarrowTopBottomSettingsDialog::chooseBuyTextColor()
{
    chooseSwatchColor(this, buyTextButton, &buyTextColor, QStringLiteral("选择买字颜色"));
}

// Brings all four swatches in line after a bulk change; single picks repaint through
// chooseSwatchColor.
void TarrowTopBottomSettingsDialog::paintSwatches()
{
    paintSwatch(topCandleButton, topCandleColor);
    paintSwatch(bottomCandleButton, bottomCandleColor);
    paintSwatch(sellTextButton, sellTextColor);
    paintSwatch(buyTextButton, buyTextColor);
}

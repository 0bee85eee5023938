/*
 * Builds a modal form of three rows, colour, line width and line style, and holds the choice for
 * whoever opened it. Width and style live in their widgets, while the colour lives in chosenColor
 * and the button merely mirrors it, so every colour change goes through showColor to keep the two
 * equal. Call setValues before running the dialog, since it overwrites what the user has picked.
 */
#include "editdrawobjectdialog.h"

#include "prompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The layout and label start without a parent; they get one when the row is added to the dialog's
// own layout.
QHBoxLayout *row(const QString &label, QWidget *field)
{
    auto *layout = new QHBoxLayout;
    layout->addWidget(new QLabel(label));
    layout->addWidget(field);
    return layout;
}

} // namespace

EditDrawObjectDialog::EditDrawObjectDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("编辑绘图单元"));

    colorButton = new QPushButton(this);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    connect(colorButton, &QPushButton::clicked, this, &EditDrawObjectDialog::pickColor);

    widthSpin = new QSpinBox(this);
    widthSpin->setObjectName(QStringLiteral("widthSpin"));
    widthSpin->setRange(1, 5);
    widthSpin->setValue(1);

    styleCombo = new QComboBox(this);
    styleCombo->setObjectName(QStringLiteral("styleCombo"));
    // Each item carries its Qt::PenStyle number, which setValues searches for and penStyle
    // returns. Captions may change freely, but the solid line must stay first for index 0 to be
    // the default.
    styleCombo->addItem(QStringLiteral("实线"), int(Qt::SolidLine));
    styleCombo->addItem(QStringLiteral("虚线"), int(Qt::DashLine));
    styleCombo->addItem(QStringLiteral("点线"), int(Qt::DotLine));
    styleCombo->addItem(QStringLiteral("点划线"), int(Qt::DashDotLine));
    styleCombo->addItem(QStringLiteral("点点划线"), int(Qt::DashDotDotLine));
    styleCombo->setCurrentIndex(0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row(QStringLiteral("颜色:"), colorButton));
    layout->addLayout(row(QStringLiteral("线宽:"), widthSpin));
    layout->addLayout(row(QStringLiteral("线型:"), styleCombo));
    layout->addWidget(buttons);

    showColor(chosenColor);
}

void EditDrawObjectDialog::setValues(const QColor &color, int width, int penStyle)
{
    showColor(color);
    widthSpin->setValue(width); // the spin box keeps it within its range
    // findData gives -1 for a style without an item, such as Qt::NoPen; selecting -1 would clear
    // the box and make penStyle return 0.
    const int item = styleCombo->findData(penStyle);
    if (item >= 0)
        styleCombo->setCurrentIndex(item);
}

int EditDrawObjectDialog::lineWidth() const
{
    return widthSpin->value();
}

int EditDrawObjectDialog::penStyle() const
{
    return styleCombo->currentData().toInt();
}

void EditDrawObjectDialog::pickColor()
{
    // The colour box runs an event loop, in which the chart's window may
    // close and take this dialog along.
    QPointer<EditDrawObjectDialog> self(this);
    const QColor picked = Prompts::instance().getColor(this, chosenColor, QStringLiteral("选择颜色"));
    if (self && picked.isValid())
        showColor(picked);
}

void EditDrawObjectDialog::showColor(const QColor &color)
{
    chosenColor = color;
    // name() yields #rrggbb without alpha, so a translucent colour looks opaque on the button
    // while chosenColor keeps its alpha.
    colorButton->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
}

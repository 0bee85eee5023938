/*
 * Builds a modal form for a text, its colour, its font family and its size, and holds the values
 * until the caller reads them back. Three of them live in their widgets; the colour lives in
 * chosenColor and goes through showColor, which repaints the button to match. The constructor
 * gives usable defaults, so setValues is needed just to show an existing text.
 */
#include "edittextobjectdialog.h"

#include "prompts.h"

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These bounds serve both the spin box and the clamp in setValues, so a change here reaches both.
constexpr int MinFontSize = 6;
constexpr int MaxFontSize = 72;

QHBoxLayout *row(const QString &label, QWidget *field)
{
    auto *layout = new QHBoxLayout;
    layout->addWidget(new QLabel(label));
    layout->addWidget(field);
    return layout;
}

} // namespace

EditTextObjectDialog::EditTextObjectDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("编辑文本"));

    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("textEdit"));

    colorButton = new QPushButton(this);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    connect(colorButton, &QPushButton::clicked, this, &EditTextObjectDialog::pickColor);

    fontCombo = new QFontComboBox(this);
    fontCombo->setObjectName(QStringLiteral("fontCombo"));

    sizeSpin = new QSpinBox(this);
    sizeSpin->setObjectName(QStringLiteral("sizeSpin"));
    sizeSpin->setRange(MinFontSize, MaxFontSize);
    sizeSpin->setValue(12);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row(QStringLiteral("内容:"), textEdit));
    layout->addLayout(row(QStringLiteral("颜色:"), colorButton));
    layout->addLayout(row(QStringLiteral("字体:"), fontCombo));
    layout->addLayout(row(QStringLiteral("字号:"), sizeSpin));
    layout->addWidget(buttons);

    // Colours the button for the initial white; the button must exist by now.
    showColor(chosenColor);
}

void EditTextObjectDialog::setValues(const QString &text, const QColor &color, const QString &fontFamily,
                                     int fontSize)
{
    textEdit->setText(text);
    // Replacing an invalid colour here means color() returns a usable one even when the user
    // accepts without touching it.
    showColor(color.isValid() ? color : QColor(Qt::white));
    if (!fontFamily.isEmpty())
        fontCombo->setCurrentFont(QFont(fontFamily));
    // For example, a size of 100 becomes 72 and 0 becomes 6.
    sizeSpin->setValue(std::clamp(fontSize, MinFontSize, MaxFontSize));
}

QString EditTextObjectDialog::text() const
{
    return textEdit->text();
}

QString EditTextObjectDialog::fontFamily() const
{
    // Just the family is taken from the box's font; the size comes from sizeSpin.
    return fontCombo->currentFont().family();
}

int EditTextObjectDialog::fontSize() const
{
    return sizeSpin->value();
}

void EditTextObjectDialog::pickColor()
{
    // The colour box runs an event loop, in which the chart's window may
    // close and take this dialog along.
    QPointer<EditTextObjectDialog> self(this);
    const QColor picked = Prompts::instance().getColor(this, chosenColor, QStringLiteral("选择颜色"));
    // self is tested first because showColor writes to members of a dialog that may be gone.
    if (self && picked.isValid())
        showColor(picked);
}

void EditTextObjectDialog::showColor(const QColor &color)
{
    chosenColor = color;
    colorButton->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
}

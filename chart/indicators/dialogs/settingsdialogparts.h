#pragma once

#include <QColor>
#include <QString>

class QComboBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QGridLayout;
class QListWidget;
class QJsonObject;
class QPushButton;
class QWidget;

// What the indicator settings dialogs share: their font, the pen-style combo,
// the colour swatches and picker, the readers of params with their defaults
// and clamps, and the OK / Cancel frame around the form.
namespace SettingsDialogParts {

// The dialogs' own family at the inherited size; where the family is missing
// the platform's font matching picks a substitute.
void applyDialogFont(QWidget *dialog);

// "实线" .. "点点划线", no item data, index 0 current.
QComboBox *makePenStyleCombo(QWidget *parent);
// Pen style 1..5 to item 0..4; anything else item 0.
int penStyleIndex(int penStyle);
// Item 0..4 to pen style 1..5; anything else 1.
int penStyleOfIndex(int index);

// A swatch: a button without text showing the colour (#rrggbb, alpha not shown).
QPushButton *makeSwatch(QWidget *parent);
void paintSwatch(QPushButton *swatch, const QColor &color);

// Runs the colour picker; an invalid colour when the user cancels.
QColor pickColor(QWidget *parent, const QColor &current, const QString &title, bool withAlpha = false);
// Runs the picker for *color; a chosen colour replaces it and repaints the
// swatch. False when the user cancelled (nothing changes).
bool chooseSwatchColor(QWidget *parent, QPushButton *swatch, QColor *color, const QString &title);

// What the user is told when a change of the indicators (a list dialog's, a
// pane added or removed) was not stored and was taken back, and why.
QString notSavedText(const QString &reason);
void warnNotSaved(QWidget *dialog, const QString &reason);

// params[key] as an integer when it holds one, else fallback; then clamped.
int intParam(const QJsonObject &params, const QString &key, int fallback, int low, int high);
// params[key] as a number when it holds one, else fallback; then clamped.
double numberParam(const QJsonObject &params, const QString &key, double fallback, double low, double high);
bool boolParam(const QJsonObject &params, const QString &key, bool fallback);

// Lays the form, then OK / Cancel (accept / reject), out on the dialog.
void finishDialog(QDialog *dialog, QFormLayout *form);

// The indicator list dialogs' frame: the list beside the button grid, then
// OK / Cancel and the remove button. Cancel rejects; the caller connects OK.
QDialogButtonBox *layOutListDialog(QDialog *dialog, QListWidget *list, QGridLayout *grid, QPushButton *removeButton);

} // namespace SettingsDialogParts

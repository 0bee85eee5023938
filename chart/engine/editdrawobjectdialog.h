#pragma once

#include <QColor>
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// Edits the colour, pen width and pen style of a drawing other than a text.
// It knows nothing of the drawing objects: the chart fills it with
// setValues, runs it modally and on acceptance reads the accessors back.
class EditDrawObjectDialog : public QDialog
{
    Q_OBJECT
public:
    // Starts white, width 1, solid.
    explicit EditDrawObjectDialog(QWidget *parent = nullptr);

    // width is kept within 1 to 5; a pen style with no item of its own
    // leaves the selection as it was.
    void setValues(const QColor &color, int width, int penStyle);

    QColor color() const { return chosenColor; }
    int lineWidth() const;
    int penStyle() const; // a Qt::PenStyle value, 1 to 5

private slots:
    // The colour chooser, through the prompts; a cancel changes nothing.
    void pickColor();

private:
    void showColor(const QColor &color);

    QColor chosenColor = Qt::white;
    QPushButton *colorButton = nullptr;
    QSpinBox *widthSpin = nullptr;
    QComboBox *styleCombo = nullptr;
};

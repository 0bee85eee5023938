#pragma once

#include <QColor>
#include <QDialog>

class QFontComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Edits a text drawing's content, colour, font family and point size. Like
// EditDrawObjectDialog it only carries values for the chart.
class EditTextObjectDialog : public QDialog
{
    Q_OBJECT
public:
    // Starts with an empty text, white, the font box's own first font and
    // size 12.
    explicit EditTextObjectDialog(QWidget *parent = nullptr);

    // An invalid colour shows white; an empty family keeps the font box's
    // current font; the size is kept within 6 to 72.
    void setValues(const QString &text, const QColor &color, const QString &fontFamily, int fontSize);

    QString text() const;
    QColor color() const { return chosenColor; }
    QString fontFamily() const; // the family of the font box's current font
    int fontSize() const;

private slots:
    // The colour chooser, through the prompts; a cancel changes nothing.
    void pickColor();

private:
    void showColor(const QColor &color);

    QColor chosenColor = Qt::white;
    QPushButton *colorButton = nullptr;
    QFontComboBox *fontCombo = nullptr;
    QSpinBox *sizeSpin = nullptr;
    QLineEdit *textEdit = nullptr;
};

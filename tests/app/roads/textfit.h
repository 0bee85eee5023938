#pragma once

// What a person would read as cut: a label, button, tab or header section
// whose text does not fit the room it is given on screen, and two
// neighbours of one row lying over each other.

#include <QString>
#include <QStringList>

class QWidget;

namespace TextFit {

// One line per cut text under root, naming the widget's place and both
// widths ("QLabel 区间: in LimitUpPage: needs 40, has 31"). Hidden widgets
// and those wholly outside their parents are skipped.
QStringList cutTexts(QWidget *root);

// One line per pair of shown widgets of one layout whose rectangles
// overlap.
QStringList overlaps(QWidget *root);

} // namespace TextFit

#pragma once

#include <QString>

class QLabel;
class QWidget;

// The centred label a page stand-in shows in place of the page that is not
// built yet: it names the page and says so. Object name "standInLabel".
QLabel *makeStandInLabel(const QString &pageName, QWidget *parent);

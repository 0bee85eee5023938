#pragma once

#include <QMetaType>
#include <QString>

// The value passed with trade actions: the stock code, its name, five more
// texts (the shell writes the current price with two decimals into the
// fifth and the sixth; nothing reads the five), a flag nothing uses, and
// whether the order tool only fills in its form.
struct Trade
{
    QString code; // six digits, no market prefix
    QString name;
    QString text3;
    QString text4;
    QString text5;
    QString text6;
    QString text7;
    bool flag = false;
    bool fillOnly = false;
};

Q_DECLARE_METATYPE(Trade)

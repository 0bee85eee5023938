#pragma once

// The trades text of a tactic-pool stock read into the marks a chart view
// draws (chartoverlays.h's TradeMark). The text's rules are the tactic
// pools' (tradestext.h); the messages are the training room's own short
// ones, "第n笔…错误：<record>", numbered among the non-blank records.
//
// Pure; no widgets.

#include "chartoverlays.h"

#include <QString>
#include <QVector>

// True when every record was read; false at the first bad one, with error
// set and marks holding the records before it. A text without records reads
// into no marks.
bool parseTradeMarks(const QString &trades, QVector<TradeMark> &marks, QString &error);

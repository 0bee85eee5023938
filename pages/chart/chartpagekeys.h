#pragma once

// The key a chart page hands to the key wizard: one digit, ASCII letter or
// "." typed without modifiers (the keypad's allowed) while the page is
// shown in the active window and the focus is on the page, in no text field
// and in no dialog. The pages call it from their event filter on the
// application object.

#include <QString>

class ChartView;
class QEvent;
class QWidget;

// The key's text when the event is such a key over page; empty otherwise.
QString keyWizardTextFor(const QWidget *page, const QEvent *event);

// A code a page accepts for setStock: six ASCII digits, optionally after
// "SH" or "SZ" (any case). Anything else is no code.
bool isChartStockCode(const QString &code);

// The key wizard's view commands: "最新" (back to the latest bars, from the
// source wjfRealtimeEnabled selects), "前一日" and "后一日" (the replay
// cursor one bar back or on). False for any other type.
bool runKeyWizardViewCommand(ChartView *view, const QString &type);
// The period id of a key-wizard period command, "1分钟" (0) … "月线图" (7);
// -1 for any other type.
int keyWizardPeriodOf(const QString &type);

#pragma once

// The key a chart page hands to the key wizard: one digit, ASCII letter or
// "." typed without modifiers (the keypad's allowed) while the page is
// shown in the active window and the focus is on the page, in no text field
// and in no dialog. The pages call it from their event filter on the
// application object.

#include <QString>

class QEvent;
class QWidget;

// The key's text when the event is such a key over page; empty otherwise.
QString keyWizardTextFor(const QWidget *page, const QEvent *event);

// A code a page accepts for setStock: six ASCII digits, optionally after
// "SH" or "SZ" (any case). Anything else is no code.
bool isChartStockCode(const QString &code);

#pragma once

// Text helpers shared by the writers of 通达信's files.

#include <QString>
#include <QStringList>

class QTextCodec;

// The GBK codec 通达信's text files use; never null on a Qt build with its
// CJK codecs (asserted).
QTextCodec *gbkCodec();

// Text made safe for a field of 通达信's line files: "|" becomes "/" and
// every line break a blank, so outside text cannot add fields or records.
QString tdxSafeText(const QString &text);

// The lines of a text without their "\n" or "\r\n" ends; a final line end
// adds no empty line.
QStringList splitTextLines(const QString &text);

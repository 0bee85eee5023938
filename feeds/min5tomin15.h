#pragma once

// Five-minute bar files (".lc5") merged into fifteen-minute ones (".t15").
// Both hold 32-byte little-endian records one after another, no header:
//   0 date u16, 2 minutes u16 (copied through), 4 open, 8 high, 12 low,
//   16 close, 20 amount (floats), 24 volume i32, 28 reserved i32.

#include <QString>
#include <QVector>

// One five-minute record.
struct LcBar
{
    quint16 date = 0;
    quint16 minutes = 0;
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    qint32 volume = 0;
    float amount = 0;
};

// Reads input into bars, then writes one record per fifteen-minute bar to
// output: the five-minute bars of one day that end within it, stamped with
// its end (the minutes rounded up to a quarter hour); the file's last one is
// dropped unless all three of its bars are there. Stops quietly, leaving the
// output untouched, when input cannot be read or output cannot be written;
// false then. Creates no folder.
bool convertMin5FileToMin15(const QString &inputPath, const QString &outputPath,
                            QVector<LcBar> &bars);

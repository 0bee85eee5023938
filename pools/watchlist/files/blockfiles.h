#pragma once

// Block files of 通达信 (.blk, .ebk: "1600000", "0000001") and 同花顺 (.sel,
// .ini: bare codes) read into and written from the watchlist pools.
//
// GUI thread only (the file boxes are modal).

#include <QString>
#include <QStringList>

class QWidget;

// The codes of a block file in the order found, each once. A code is a
// whole run of digits: six starting with 6, 0 or 3, or seven, a market digit
// (1 or 0) and such six ("1600000"); six digits cut out of a longer number name no
// stock ("0002594 比亚迪" is 002594, never 000259). A line's last run, when
// it ends the line and is a code, is its code; else the first run that is
// one. A code whose market digit or prefix names another exchange
// ("1000001", "SH000001": 上证指数) is an index and taken for no stock. On failure the list is empty and
// *error says why ("无法打开文件：<name>", "文件过大：<name>",
// "未解析到有效股票代码"). A file over kMaxBlockFileBytes is not read.
QStringList importBlockFile(const QString &path, QString *error);

// Far past any real block file (a line a code, that is some 1.8 million).
constexpr qint64 kMaxBlockFileBytes = 16 * 1024 * 1024;

// Writes the codes (trimmed, each once) as 通达信 lines (ths false; codes
// without a block line skipped) or bare 同花顺 codes (six digits; a line of
// the pool that is none skipped), each line ended by
// CR LF on every system. The file is written aside and replaces the chosen
// one only when at least one code was written, so a failure leaves it as it
// was. *written counts the lines.
bool exportBlockFile(const QString &path, const QStringList &codes, bool ths, QString *error,
                     int *written = nullptr);

// The path a save box returns, with the suffix the selected filter implies
// (blk, ebk, sel, ini, in that order, ignoring case), else defaultSuffix,
// appended when the typed name has none.
QString blockFileNameWithSuffix(const QString &path, const QString &selectedFilter, const QString &defaultSuffix);

// A light save box through Prompts; empty when cancelled.
QString getSaveBlockFileName(QWidget *parent, const QString &title, const QString &startPath, const QString &filter,
                             const QString &defaultSuffix);

// What an import found, for its summary.
struct BlockImportReport
{
    int added = 0;
    QString poolName;         // display name of the pool
    QStringList duplicates;   // "code name"
    QStringList invalid;      // codes
    QStringList failedFiles;  // file names
    QStringList overflow;     // "code name"
    int limit = 0;
};

// The summary lines, in order, each only when it applies. Each list names
// its first 20 entries (repeats removed, but for the files) and then
// " 等 <n> 只" (" 等 <n> 个" for files) with the number of entries.
QStringList blockImportSummary(const BlockImportReport &report);

#include "blockfiles.h"

#include "lightfiledialog.h"
#include "prompts.h"
#include "savefile.h"
#include "stockcode.h"
#include "watchpoolfiles.h"

#include <QFileInfo>
#include <QSet>
#include <QVector>

namespace {

// Six digits starting with 6, 0 or 3.
bool isAShareCode(const QString &text)
{
    if (text.size() != 6)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const QChar first = text.at(0);
    return first == QLatin1Char('6') || first == QLatin1Char('0') || first == QLatin1Char('3');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The code a whole run of digits [start, end) of a line stands for: six
// digits alone, or seven, 通达信's market digit (1 or 0) before the six. index when
// the market digit or a prefix or suffix beside names another exchange than
// the code's ("1000001", "SH000001": 上证指数).
struct RunCode
{
    QString code;
    bool index = false;
};
RunCode codeOfRun(const QString &line, int start, int end)
{
    RunCode out;
    const int size = end - start;
    if (size != 6 && size != 7)
        return out;
    const int at = end - 6;
    const QString code = line.mid(at, 6);
    // The market digits 通达信 writes before these codes: 1 and 0.
    if (!isAShareCode(code) || (size == 7 && line.at(start) != QLatin1Char('1') && line.at(start) != QLatin1Char('0')))
        return out;
    out.code = code;
    out.index = (size == 7 && StockCode::namesOtherExchange(line.mid(start, 7), 1))
                || StockCode::namesOtherExchange(line, at);
    return out;
}

// Keeps the first occurrence of each entry.
QStringList withoutRepeats(const QStringList &list)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &entry : list) {
        if (!seen.contains(entry)) {
            seen.insert(entry);
            out.append(entry);
        }
    }
    return out;
}

// At most this many entries of a list are named in the summary.
constexpr int kShownEntries = 20;

// The first entries joined by "、", then " 等 <n><unit>" when some were left
// out: a big file's box stays readable.
QString shownEntries(const QStringList &entries, const QString &unit)
{
    QString shown = entries.mid(0, kShownEntries).join(QStringLiteral("、"));
    if (entries.size() > kShownEntries)
        shown += QStringLiteral(" 等 %1 %2").arg(entries.size()).arg(unit);
    return shown;
}

} // namespace

QStringList importBlockFile(const QString &path, QString *error)
{
    QStringList codes;
    if (error)
        error->clear();
    QStringList lines;
    bool tooLarge = false;
    if (!readTrimmedLines(path, &lines, kMaxBlockFileBytes, &tooLarge)) {
        if (error)
            *error = (tooLarge ? QStringLiteral("文件过大：%1") : QStringLiteral("无法打开文件：%1"))
                         .arg(QFileInfo(path).fileName());
        return codes;
    }
    // A set finds repeats: a big file reads in time linear in its size.
    QSet<QString> found;
    const auto take = [&](const QString &code) {
        if (found.contains(code))
            return false;
        found.insert(code);
        codes.append(code);
        return true;
    };
    QVector<QPair<int, int>> runs;
    for (const QString &trimmed : qAsConst(lines)) {
        // A code is a whole run of digits: six cut out of a longer number
        // ("0002594" 比亚迪 read as 000259) are another stock's.
        runs.clear();
        for (int i = 0; i < trimmed.size();) {
            if (!isAsciiDigit(trimmed.at(i))) {
                ++i;
                continue;
            }
            const int start = i;
            while (i < trimmed.size() && isAsciiDigit(trimmed.at(i)))
                ++i;
            runs.append({start, i});
        }
        if (!runs.isEmpty() && runs.last().second == trimmed.size()) {
            const RunCode tail = codeOfRun(trimmed, runs.last().first, runs.last().second);
            if (!tail.code.isEmpty()) {
                // "1000001" is 上证指数: no stock of the line's digits is meant.
                if (tail.index)
                    continue;
                if (take(tail.code))
                    continue;
            }
        }
        for (const auto &run : qAsConst(runs)) {
            const RunCode first = codeOfRun(trimmed, run.first, run.second);
            if (first.code.isEmpty())
                continue;
            if (!first.index)
                take(first.code);
            break;
        }
    }
    if (codes.isEmpty() && error)
        *error = QStringLiteral("未解析到有效股票代码");
    return codes;
}

bool exportBlockFile(const QString &path, const QStringList &codes, bool ths, QString *error, int *written)
{
    if (error)
        error->clear();
    if (written)
        *written = 0;
    QSet<QString> done;
    QByteArray out;
    int count = 0;
    for (const QString &raw : codes) {
        const QString code = raw.trimmed();
        if (code.isEmpty() || done.contains(code))
            continue;
        // 同花顺 takes bare codes: a pool line that is none ("abc") is no stock.
        const QString line = ths ? (StockCode::isSixDigits(code) ? code : QString()) : tdxBlockLine(code);
        if (line.isEmpty())
            continue;
        done.insert(code);
        // CR LF, as 通达信 and 同花顺 write these files, on every system.
        out += line.toUtf8() + "\r\n";
        ++count;
    }
    // Nothing to write: the chosen file stays as it was.
    if (count == 0)
        return false;
    QString reason;
    if (!writeFileWhole(path, out, &reason)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(reason);
        return false;
    }
    if (written)
        *written = count;
    return true;
}

QString blockFileNameWithSuffix(const QString &path, const QString &selectedFilter, const QString &defaultSuffix)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    QString suffix = defaultSuffix.trimmed();
    for (const char *known : {"blk", "ebk", "sel", "ini"}) {
        const QString ext = QString::fromLatin1(known);
        if (selectedFilter.contains(QStringLiteral("*.") + ext, Qt::CaseInsensitive)) {
            suffix = ext;
            break;
        }
    }
    return suffix.isEmpty() ? path : path + QLatin1Char('.') + suffix;
}

QString getSaveBlockFileName(QWidget *parent, const QString &title, const QString &startPath, const QString &filter,
                             const QString &defaultSuffix)
{
    Prompts::FileBoxLook look;
    look.styleSheet = lightFileDialogStyleSheet();
    QString selectedFilter;
    const QString path = Prompts::instance().getStyledSaveFileName(parent, title, startPath, filter, look,
                                                                   defaultSuffix, &selectedFilter);
    return blockFileNameWithSuffix(path, selectedFilter, defaultSuffix);
}

QStringList blockImportSummary(const BlockImportReport &report)
{
    const QString stocks = QStringLiteral("只");
    QStringList lines;
    if (report.added > 0)
        lines << QStringLiteral("成功导入 %1 只股票到“%2”").arg(QString::number(report.added), report.poolName);
    if (!report.duplicates.isEmpty())
        lines << QStringLiteral("以下重复股票已过滤：%1").arg(shownEntries(withoutRepeats(report.duplicates), stocks));
    if (!report.invalid.isEmpty())
        lines << QStringLiteral("以下股票名称不完整或价格为 0，已过滤：%1")
                     .arg(shownEntries(withoutRepeats(report.invalid), stocks));
    if (!report.failedFiles.isEmpty())
        lines << QStringLiteral("以下文件导入失败或未解析到有效股票：%1")
                     .arg(shownEntries(report.failedFiles, QStringLiteral("个")));
    if (!report.overflow.isEmpty())
        lines << QStringLiteral("单个股票池最大只加载 %1 只，以下超出部分已丢弃：%2")
                     .arg(QString::number(report.limit), shownEntries(withoutRepeats(report.overflow), stocks));
    return lines;
}

#include "blockfiles.h"

#include "lightfiledialog.h"
#include "prompts.h"
#include "savefile.h"
#include "watchpoolfiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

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

} // namespace

QStringList importBlockFile(const QString &path, QString *error)
{
    static const QRegularExpression pattern(QStringLiteral("(6\\d{5}|0\\d{5}|3\\d{5})"));
    QStringList codes;
    if (error)
        error->clear();
    QStringList lines;
    if (!readTrimmedLines(path, &lines)) {
        if (error)
            *error = QStringLiteral("无法打开文件：%1").arg(QFileInfo(path).fileName());
        return codes;
    }
    for (const QString &trimmed : qAsConst(lines)) {
        const QString tail = trimmed.right(6);
        if (isAShareCode(tail) && !codes.contains(tail)) {
            codes.append(tail);
            continue;
        }
        const QRegularExpressionMatch match = pattern.match(trimmed);
        if (match.hasMatch() && !codes.contains(match.captured(1)))
            codes.append(match.captured(1));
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
        const QString line = ths ? code : tdxBlockLine(code);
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
    const QString sep = QStringLiteral("、");
    QStringList lines;
    if (report.added > 0)
        lines << QStringLiteral("成功导入 %1 只股票到“%2”").arg(QString::number(report.added), report.poolName);
    if (!report.duplicates.isEmpty())
        lines << QStringLiteral("以下重复股票已过滤：%1").arg(withoutRepeats(report.duplicates).join(sep));
    if (!report.invalid.isEmpty())
        lines << QStringLiteral("以下股票名称不完整或价格为 0，已过滤：%1").arg(withoutRepeats(report.invalid).join(sep));
    if (!report.failedFiles.isEmpty())
        lines << QStringLiteral("以下文件导入失败或未解析到有效股票：%1").arg(report.failedFiles.join(sep));
    if (!report.overflow.isEmpty()) {
        const QStringList overflow = withoutRepeats(report.overflow);
        QString shown = overflow.mid(0, 20).join(sep);
        if (overflow.size() > 20)
            shown += QStringLiteral(" 等 %1 只").arg(overflow.size());
        lines << QStringLiteral("单个股票池最大只加载 %1 只，以下超出部分已丢弃：%2").arg(QString::number(report.limit), shown);
    }
    return lines;
}

#include "markdatmanager.h"

#include "tdxtext.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

namespace {

const char *const SectionNames[5] = {"MARK", "TIP", "TIPWORD", "TIME", "TIPCOLOR"};

int knownSectionOf(const QString &line)
{
    for (int i = 0; i < 5; ++i) {
        if (line == QLatin1Char('[') + QLatin1String(SectionNames[i]) + QLatin1Char(']'))
            return i;
    }
    return -1;
}

bool isSectionHeader(const QString &line)
{
    return line.size() >= 2 && line.startsWith(QLatin1Char('['))
           && line.endsWith(QLatin1Char(']'));
}

} // namespace

MarkDatManager::MarkDatManager(const QString &path, QObject *parent)
    : QObject(parent)
    , path(path)
{
}

bool MarkDatManager::load()
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = splitTextLines(gbkCodec()->toUnicode(file.readAll()));
    QMap<QString, QString> *maps[5] = {&mark, &tip, &tipWord, &time, &tipColor};
    leadingLines.clear();
    for (QStringList &extra : knownExtraLines)
        extra.clear();
    unknownSections.clear();

    int known = -1;            // the known section being read
    RawSection *raw = nullptr;  // or the unknown one
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        const int section = knownSectionOf(line);
        if (section >= 0) {
            known = section;
            raw = nullptr;
            continue;
        }
        if (isSectionHeader(line)) {
            unknownSections.push_back({rawLine, {}});
            raw = &unknownSections.back();
            known = -1;
            continue;
        }
        if (raw) {
            raw->lines << rawLine;
            continue;
        }
        if (known < 0) {
            leadingLines << rawLine;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            knownExtraLines[known] << rawLine;
            continue;
        }
        maps[known]->insert(line.left(eq), line.mid(eq + 1));
    }
    return true;
}

void MarkDatManager::setStockMark(const QString &code, const QString &text)
{
    QString safeCode = tdxSafeText(code);
    safeCode.remove(QLatin1Char('='));
    safeCode.remove(QLatin1Char(' '));
    const QString key = (code.startsWith(QLatin1Char('6')) ? QStringLiteral("01")
                                                          : QStringLiteral("00"))
                        + safeCode;
    mark.insert(key, QStringLiteral("7"));
    tipWord.insert(key, tdxSafeText(text));
    tipColor.insert(key, QStringLiteral("16048642"));
}

bool MarkDatManager::save()
{
    const QString crlf = QStringLiteral("\r\n");
    const QMap<QString, QString> *maps[5] = {&mark, &tip, &tipWord, &time, &tipColor};
    QString text;
    for (const QString &line : leadingLines)
        text += line + crlf;
    for (int i = 0; i < 5; ++i) {
        text += QLatin1Char('[') + QLatin1String(SectionNames[i]) + QLatin1Char(']') + crlf;
        for (auto it = maps[i]->cbegin(); it != maps[i]->cend(); ++it)
            text += it.key() + QLatin1Char('=') + it.value() + crlf;
        for (const QString &line : knownExtraLines[i])
            text += line + crlf;
        text += crlf;
    }
    for (const RawSection &section : unknownSections) {
        text += section.header + crlf;
        for (const QString &line : section.lines)
            text += line + crlf;
        text += crlf;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(gbkCodec()->fromUnicode(text));
    return file.commit();
}

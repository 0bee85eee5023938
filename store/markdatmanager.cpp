#include "markdatmanager.h"

#include "savefile.h"
#include "tdxtext.h"

#include <QFile>
#include <QDebug>
#include <QTextCodec>

#include <algorithm>
#include <cstddef>

namespace {

const char *const SectionNames[5] = {"MARK", "TIP", "TIPWORD", "TIME", "TIPCOLOR"};
const QByteArray Crlf = QByteArrayLiteral("\r\n");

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

// A line's text. Each line is decoded on its own: GBK trail bytes are never
// line ends, and a bad byte cannot spill into the next line.
QString decoded(const QByteArray &bytes)
{
    return gbkCodec()->toUnicode(bytes);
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
    const QByteArray all = file.readAll();
    QMap<QString, QString> *maps[5] = {&mark, &tip, &tipWord, &time, &tipColor};
    lines.clear();
    for (QMap<QString, QString> *map : maps)
        map->clear();
    // A read that fails part-way gives the lines before it: saved, the rest
    // of the file would be gone.
    if (file.error() != QFileDevice::NoError) {
        qDebug() << "Cannot read" << path << file.errorString();
        return false;
    }

    int section = -1;
    int from = 0;
    while (from < all.size()) {
        Line line;
        const int newline = all.indexOf('\n', from);
        const int stop = newline < 0 ? all.size() : newline;
        int contentEnd = stop;
        if (newline >= 0) {
            if (stop > from && all.at(stop - 1) == '\r')
                --contentEnd;
            line.end = all.mid(contentEnd, stop + 1 - contentEnd);
        }
        line.bytes = all.mid(from, contentEnd - from);
        from = stop + 1;

        const QString text = decoded(line.bytes).trimmed();
        const int known = knownSectionOf(text);
        if (known >= 0) {
            section = known;
            line.header = true;
        } else if (isSectionHeader(text)) {
            section = -1;  // a section of its own, kept as it is
        } else if (section >= 0 && !text.isEmpty()) {
            const int eq = text.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                line.key = text.left(eq);
                maps[section]->insert(line.key, text.mid(eq + 1));
            }
        }
        line.section = section;
        lines.push_back(std::move(line));
    }
    for (int i = 0; i < 5; ++i)
        loaded[size_t(i)] = *maps[i];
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
    const QMap<QString, QString> *maps[5] = {&mark, &tip, &tipWord, &time, &tipColor};
    std::vector<Line> out = lines;
    auto entryLine = [](int section, const QString &key, const QString &value, const QByteArray &end) {
        Line l;
        l.bytes = gbkCodec()->fromUnicode(key + QLatin1Char('=') + value);
        l.end = end;
        l.section = section;
        l.key = key;
        return l;
    };
    // A line that gets a successor needs a line end of its own.
    auto endOf = [](Line &before) {
        if (before.end.isEmpty())
            before.end = Crlf;
        return before.end;
    };

    for (int i = 0; i < 5; ++i) {
        const QMap<QString, QString> &now = *maps[i];
        const QMap<QString, QString> &was = loaded[size_t(i)];
        // Changed and removed entries, at the lines they were read from.
        for (auto it = was.cbegin(); it != was.cend(); ++it) {
            const auto current = now.constFind(it.key());
            if (current != now.cend() && *current == *it)
                continue;
            size_t last = out.size();
            for (size_t n = 0; n < out.size(); ++n) {
                if (out[n].section == i && out[n].key == it.key())
                    last = n;
            }
            if (current == now.cend()) {
                out.erase(std::remove_if(out.begin(), out.end(),
                                         [&](const Line &l) { return l.section == i && l.key == it.key(); }),
                          out.end());
            } else if (last < out.size()) {
                out[last] = entryLine(i, it.key(), *current, out[last].end);
            }
        }
        // New entries, in key order, into the last block of the section.
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (was.contains(it.key()))
                continue;
            size_t header = out.size();
            for (size_t n = 0; n < out.size(); ++n) {
                if (out[n].header && out[n].section == i)
                    header = n;
            }
            if (header == out.size()) {
                // The file lacks the section: it goes at the end, after an
                // empty line, and ends with one.
                if (!out.empty() && !decoded(out.back().bytes).trimmed().isEmpty()) {
                    Line blank;
                    blank.end = endOf(out.back());
                    out.push_back(blank);
                }
                Line head;
                head.bytes = QByteArray("[") + SectionNames[i] + ']';
                head.end = out.empty() ? Crlf : endOf(out.back());
                head.section = i;
                head.header = true;
                header = out.size();
                out.push_back(head);
                Line blank;
                blank.end = head.end;
                blank.section = i;
                out.push_back(blank);
            }
            // Before the first greater key, else after the last entry (or
            // the header).
            size_t at = header + 1;
            for (size_t n = header + 1; n < out.size() && out[n].section == i && !out[n].header; ++n) {
                if (out[n].key.isNull())
                    continue;
                if (out[n].key > it.key())
                    break;
                at = n + 1;
            }
            const QByteArray end = endOf(out[at - 1]);
            out.insert(out.begin() + std::ptrdiff_t(at), entryLine(i, it.key(), *it, end));
        }
    }

    // Sized once: appending a built pair reserves only what it adds, so a
    // large file would be copied again at every line.
    int total = 0;
    for (const Line &l : out)
        total += l.bytes.size() + l.end.size();
    QByteArray bytes;
    bytes.reserve(total);
    for (const Line &l : out) {
        bytes += l.bytes;
        bytes += l.end;
    }
    QString error;
    if (!writeFileWhole(path, bytes, &error)) {
        qDebug() << "Cannot write" << path << error;
        return false;
    }
    return true;
}

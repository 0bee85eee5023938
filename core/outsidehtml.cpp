#include "outsidehtml.h"

#include <QVector>

#include <algorithm>
#include <initializer_list>

// The page is read token by token as Qt's HTML reader reads it (where a tag
// starts and ends, its name and attributes), and written out again in a form
// whose element tree the reader cannot take otherwise: each element is opened
// only where the reader keeps it (its rules for cells, rows, paragraphs, list
// items and definitions are followed by closing what it would close), and
// closed by an explicit end tag, innermost first. So the elements open in
// the reader are always those open here, and the limits hold for it.

namespace {

struct Open
{
    QString name;  // as the page wrote it, in lower case
    QString shown; // as written out: the name, or div / span for a table part past the limit
    int table = -1; // a table: its number, in the order tables open
    int reach = 0;  // a table: how deep the tables in it nest, itself 1
    int from = 0;   // a table: where its markup starts in the output
};

// What a table measured in the first reading.
struct Measure
{
    int reach = 1;
    int size = 0; // characters of markup and text in it
};

// A table in which an element was left out for the depth: its text went into
// the innermost cell kept, which no table may hold.
constexpr int kCut = 1 << 20;

// The layout's work on the tables of one page, at most: what a table holds
// counts twice over for each level of tables it is in (the layout sizes a
// cell's text before it places it); this much takes about half a second.
constexpr qint64 kTableWork = qint64(1) << 19;

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

// Elements the reader never gives children.
bool isVoid(const QString &name)
{
    return isOneOf(name, {"img", "br", "hr", "meta"});
}

bool isTablePart(const QString &name)
{
    return isOneOf(name, {"table", "tr", "td", "th", "thead", "tbody", "tfoot", "caption"});
}

bool isAsciiLetter(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A name the reader takes as it is written: an entity or a quote in it could
// make it another element there.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || !isAsciiLetter(name.at(0)))
        return false;
    for (QChar c : name) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c))
            return false;
    }
    return true;
}

bool isPlainAttributeName(const QString &name)
{
    if (name.isEmpty() || !(isAsciiLetter(name.at(0)) || name.at(0) == QLatin1Char('_')))
        return false;
    for (QChar c : name) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && !QStringLiteral("_:.-").contains(c))
            return false;
    }
    return true;
}

// Inline unless a style says otherwise.
bool isPhrasing(const QString &name)
{
    return isOneOf(name, {"a", "abbr", "acronym", "b", "big", "cite", "code", "dfn", "em", "font", "i", "kbd",
                          "nobr", "q", "s", "samp", "small", "span", "strike", "strong", "sub", "sup", "tt", "u",
                          "var"});
}

// An attribute value as written, its entities left for the reader; only
// what would end the quotes or start a tag is replaced.
QString quotedValue(const QString &raw)
{
    QString v = raw;
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    v.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    v.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// Read twice: the first time measures each table (how deep the tables in it
// nest, how much it holds), and the second keeps a table only where it and
// every table in it fit in the limit, in a cell, within the page's layout
// work. So the tables left out are the outer ones, whose text is then laid
// out once, not once per level of a table around it.
class Bounder
{
public:
    Bounder(const QString &html, const QVector<Measure> *measures)
        : in(html)
        , len(html.size())
        , measures(measures)
    {
        out.reserve(len + len / 8);
    }

    QString run()
    {
        while (pos < len) {
            const int tag = in.indexOf(QLatin1Char('<'), pos);
            const int end = tag < 0 ? len : tag;
            out += in.midRef(pos, end - pos);
            pos = end;
            if (pos >= len)
                break;
            ++pos;
            eatSpace();
            if (pos < len && in.at(pos) == QLatin1Char('!')) {
                skipDeclaration();
            } else if (pos < len && in.at(pos) == QLatin1Char('/')) {
                ++pos;
                closeTag();
            } else {
                openTag();
            }
        }
        closeDownTo(0);
        return out;
    }

    // Each table, by its number.
    QVector<Measure> tableMeasures() const { return measured; }

private:
    void eatSpace()
    {
        while (pos < len && in.at(pos).isSpace())
            ++pos;
    }

    void skipPast(QChar c)
    {
        const int end = in.indexOf(c, pos);
        pos = end < 0 ? len : end + 1;
    }

    // A tag name, an attribute name or value: quoted, or up to what ends it.
    QString word()
    {
        if (pos < len && (in.at(pos) == QLatin1Char('"') || in.at(pos) == QLatin1Char('\''))) {
            const QChar quote = in.at(pos++);
            const int end = in.indexOf(quote, pos);
            const int stop = end < 0 ? len : end;
            const QString w = in.mid(pos, stop - pos);
            pos = end < 0 ? len : end + 1;
            return w;
        }
        const int start = pos;
        while (pos < len) {
            const QChar c = in.at(pos);
            if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('=') || c.isSpace()
                || (c == QLatin1Char('/') && pos + 1 < len && in.at(pos + 1) == QLatin1Char('>')))
                break;
            ++pos;
        }
        return in.mid(start, pos - start);
    }

    // A comment or a declaration: nothing of it is shown.
    void skipDeclaration()
    {
        ++pos;
        if (in.midRef(pos, 2) == QLatin1String("--")) {
            const int end = in.indexOf(QLatin1String("-->"), pos + 2);
            pos = end < 0 ? len : end + 3;
        } else {
            skipPast(QLatin1Char('>'));
        }
    }

    QString attributes()
    {
        QString written;
        while (pos < len) {
            eatSpace();
            if (pos >= len || in.at(pos) == QLatin1Char('>') || in.at(pos) == QLatin1Char('/'))
                break;
            const QString key = word().toLower();
            if (key.isEmpty())
                break;
            eatSpace();
            QString value = QStringLiteral("1");
            if (pos < len && in.at(pos) == QLatin1Char('=')) {
                ++pos;
                eatSpace();
                value = word();
            }
            if (!value.isEmpty() && isPlainAttributeName(key))
                written += QLatin1Char(' ') + key + QLatin1Char('=') + quotedValue(value);
        }
        return written;
    }

    void openTag()
    {
        const QString name = word().toLower();
        QString attrs;
        if (pos < len && in.at(pos).isSpace())
            attrs = attributes();
        bool closedAtOnce = false;
        while (pos < len && in.at(pos) != QLatin1Char('>')) {
            if (in.at(pos) == QLatin1Char('/'))
                closedAtOnce = true;
            ++pos;
        }
        if (pos < len)
            ++pos;
        if (name.isEmpty())
            return;
        if (name == QLatin1String("script")) {
            // Never shown; whatever its text holds is not read as markup.
            if (!closedAtOnce)
                skipScript();
            return;
        }
        open(name, attrs, closedAtOnce);
    }

    void skipScript()
    {
        for (int at = pos; (at = in.indexOf(QLatin1String("</"), at)) >= 0; at += 2) {
            int p = at + 2;
            while (p < len && in.at(p).isSpace())
                ++p;
            if (in.midRef(p, 6).compare(QLatin1String("script"), Qt::CaseInsensitive) == 0) {
                pos = p;
                skipPast(QLatin1Char('>'));
                return;
            }
        }
        pos = len;
    }

    void closeTag()
    {
        const QString name = word().toLower().trimmed();
        skipPast(QLatin1Char('>'));
        const int at = lastOpen(name);
        if (at >= 0)
            closeDownTo(at);
    }

    int lastOpen(const QString &name, bool shown = false) const
    {
        for (int i = stack.size() - 1; i >= 0; --i) {
            if ((shown ? stack.at(i).shown : stack.at(i).name) == name)
                return i;
        }
        return -1;
    }

    bool topIsOneOf(std::initializer_list<const char *> names) const
    {
        return !stack.isEmpty() && isOneOf(stack.constLast().name, names);
    }

    void closeDownTo(int index)
    {
        while (stack.size() > index) {
            const Open last = stack.takeLast();
            if (last.shown == QLatin1String("table"))
                --tables;
            if (last.table >= 0 && !measures)
                measured[last.table] = {last.reach, out.size() - last.from};
            out += QLatin1String("</") + last.shown + QLatin1Char('>');
        }
    }

    // A table opens inside the ones open: each reaches at least as deep.
    void measureNewTable()
    {
        int depth = 1;
        for (int i = stack.size() - 1; i >= 0; --i) {
            Open &open = stack[i];
            if (open.table < 0)
                continue;
            ++depth;
            open.reach = std::max(open.reach, depth);
        }
    }

    void measureCut()
    {
        for (Open &open : stack) {
            if (open.table >= 0)
                open.reach = kCut;
        }
    }

    // Closes open elements until one the element may sit in is on top, or
    // none is left (the reader then puts it at the top level).
    void closeUntilTopIs(std::initializer_list<const char *> parents)
    {
        while (!stack.isEmpty() && !topIsOneOf(parents))
            closeDownTo(stack.size() - 1);
    }

    bool keepTable(const Measure &m) const
    {
        if (tables + m.reach > kOutsideTableDepth || !inCellOrNoTable())
            return false;
        // Tables in a table kept were counted with it.
        return tables > 0 || work + (qint64(m.size) << m.reach) <= kTableWork;
    }

    // Whether the innermost table part written as one is a cell, or none is open.
    bool inCellOrNoTable() const
    {
        for (int i = stack.size() - 1; i >= 0; --i) {
            const QString &shown = stack.at(i).shown;
            if (isTablePart(shown))
                return isOneOf(shown, {"td", "th"});
        }
        return true;
    }

    // The name the element is written with.
    QString shownName(const QString &name) const
    {
        if (!isPlainName(name))
            return QStringLiteral("span");
        // The reader would close an open paragraph for this one, or not,
        // by styles it reads later: it is never put inside one.
        if (name == QLatin1String("p"))
            return lastOpen(name, true) >= 0 ? QStringLiteral("div") : name;
        if (!isTablePart(name))
            return name;
        // Qt lays a table that sits in another outside its cells into the
        // cell it filled last, and the next such table into that one: only
        // a table in a cell nests as it is written.
        bool flat = measures && !keepTable(measures->value(measured.size(), Measure{kCut, 0}));
        if (name != QLatin1String("table")) {
            const int table = lastOpen(QStringLiteral("table"));
            flat = table >= 0 && stack.at(table).shown != QLatin1String("table");
        }
        if (!flat)
            return name;
        return isOneOf(name, {"td", "th"}) ? QStringLiteral("span") : QStringLiteral("div");
    }

    // Writes the element out and keeps it open unless it has no children.
    bool write(const QString &name, const QString &attrs, bool closedAtOnce)
    {
        if (stack.size() >= kOutsideHtmlDepth) {
            measureCut();
            return false;
        }
        const QString shown = shownName(name);
        const bool flat = shown != name && isTablePart(name);
        if (flat && shown == QLatin1String("span"))
            out += QLatin1Char(' '); // cells side by side
        const bool leaf = isVoid(name) || closedAtOnce;
        out += QLatin1Char('<') + shown + (flat ? QString() : attrs)
               + (closedAtOnce && !isVoid(name) ? QLatin1String(" />") : QLatin1String(">"));
        Open open{name, shown};
        if (name == QLatin1String("table")) {
            // Numbered even when it has no children, so both readings agree.
            open.table = measured.size();
            open.reach = 1;
            open.from = out.size();
            if (measures && shown == name && tables == 0) {
                const Measure m = measures->value(open.table);
                work += qint64(m.size) << m.reach;
            }
            measured.append(Measure());
            measureNewTable();
        }
        if (!leaf) {
            stack.append(open);
            if (shown == QLatin1String("table"))
                ++tables;
        }
        return true;
    }

    void open(const QString &name, const QString &attrs, bool closedAtOnce)
    {
        // Where the reader would not keep the element inside the open ones,
        // they are closed first, as it closes them.
        if (isOneOf(name, {"td", "th"})) {
            // A cell outside any row gets a table and a row of its own.
            if (lastOpen(QStringLiteral("tr")) < 0
                && !(write(QStringLiteral("table"), QString(), false) && write(QStringLiteral("tr"), QString(), false)))
                return;
            closeUntilTopIs({"tr"});
        } else if (name == QLatin1String("tr")) {
            if (lastOpen(QStringLiteral("table")) < 0 && !write(QStringLiteral("table"), QString(), false))
                return;
            closeUntilTopIs({"table", "thead", "tbody", "tfoot"});
        } else if (isOneOf(name, {"thead", "tbody", "tfoot", "caption"})) {
            closeUntilTopIs({"table"});
        } else if (name == QLatin1String("dd")) {
            closeUntilTopIs({"dt", "dl"});
        } else if (name == QLatin1String("dt")) {
            closeUntilTopIs({"dl"});
        } else if (name == QLatin1String("body")) {
            while (topIsOneOf({"head"}))
                closeDownTo(stack.size() - 1);
        } else if (name == QLatin1String("p")) {
            // A paragraph ends the one it is in, with the inline elements
            // opened since.
            int p = stack.size() - 1;
            while (p >= 0 && isPhrasing(stack.at(p).name))
                --p;
            if (p >= 0 && stack.at(p).name == QLatin1String("p"))
                closeDownTo(p);
        } else if (name == QLatin1String("li") && topIsOneOf({"li"})) {
            closeDownTo(stack.size() - 1);
        }
        write(name, attrs, closedAtOnce);
    }

    const QString &in;
    const int len;
    const QVector<Measure> *const measures; // null while they are taken
    int pos = 0;
    QString out;
    QVector<Open> stack;
    int tables = 0;             // open in `stack` and written as tables
    qint64 work = 0;            // of the tables kept so far
    QVector<Measure> measured;  // each table opened so far
};

} // namespace

QString boundedOutsideHtml(const QString &html)
{
    Bounder first(html, nullptr);
    first.run();
    const QVector<Measure> measures = first.tableMeasures();
    return Bounder(html, &measures).run();
}

#pragma once

// 通达信's mark file <tdxDirPath>T0002/mark.dat, for one load-modify-save
// pass on the caller's stack.
//
// GBK text of sections: a header line ("[MARK]") and "key=value" lines, the
// key being the market prefix ("01" for codes beginning with 6, else "00")
// and the code. The five known sections are kept as maps and always written,
// in the order [MARK], [TIP], [TIPWORD], [TIME], [TIPCOLOR], keys in text
// order, an empty line after each section. What the manager does not
// understand is written back as it was: lines before the first header, lines
// of a known section that are no entry, and unknown sections (after the
// known ones, in file order). A value is everything after the first "=".
// Lines end with CRLF, as 通达信 writes them; the file is replaced atomically.

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class MarkDatManager : public QObject
{
    Q_OBJECT
public:
    explicit MarkDatManager(const QString &path, QObject *parent = nullptr);

    // Reads the file; false when it cannot be opened (maps left empty).
    bool load();
    // Marks one stock: [MARK] "7", [TIPWORD] the text, [TIPCOLOR] "16048642".
    // Line breaks and "|" in the text are replaced; "=", blanks and line
    // breaks in the code are dropped, so neither can add a line or end the key.
    void setStockMark(const QString &code, const QString &text);
    // Writes the file; false when it cannot be written (the old file stays).
    bool save();

    QString path;
    QMap<QString, QString> mark;
    QMap<QString, QString> tip;
    QMap<QString, QString> tipWord;
    QMap<QString, QString> time;
    QMap<QString, QString> tipColor;

private:
    struct RawSection
    {
        QString header;
        QStringList lines;
    };
    QStringList leadingLines;
    // Non-entry lines of the five known sections, in their order.
    QStringList knownExtraLines[5];
    std::vector<RawSection> unknownSections;
};

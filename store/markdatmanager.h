#pragma once

// 通达信's mark file <tdxDirPath>T0002/mark.dat, for one load-modify-save
// pass on the caller's stack.
//
// GBK text of sections: a header line ("[MARK]") and "key=value" lines, the
// key being the market prefix ("01" for codes beginning with 6, else "00")
// and the code. The entries of the five known sections ([MARK], [TIP],
// [TIPWORD], [TIME], [TIPCOLOR]) are loaded into the maps; a value is
// everything after the first "=" of the trimmed line.
//
// The file belongs to 通达信 and may hold what we do not understand (other
// sections, comments, bytes that are not GBK), so save() edits it rather
// than rewriting it: every line whose entry the maps leave as loaded is
// written back byte for byte, line end included. An entry whose value
// changed replaces the line it was loaded from (the last one of its key); a
// removed entry drops its lines; a new entry goes into the last block of
// its section, before the first entry with a greater key (else after the
// last entry); a section the file lacks is added at its end when it gets an
// entry, new lines ending with CRLF as 通达信 writes them. A pass that edits
// nothing writes the file as it was. The file is replaced atomically.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <array>
#include <vector>

class MarkDatManager : public QObject
{
    Q_OBJECT
public:
    explicit MarkDatManager(const QString &path, QObject *parent = nullptr);

    // Reads the file; false when it cannot be opened or read to its end
    // (maps left empty).
    bool load();
    // Marks one stock: [MARK] "7", [TIPWORD] the text, [TIPCOLOR] "16048642".
    // Line breaks and "|" in the text are replaced; "=", blanks and line
    // breaks in the code are dropped, so neither can add a line or end the key.
    void setStockMark(const QString &code, const QString &text);
    // Writes the file with the maps' changes; false when it cannot be
    // written (the old file stays).
    bool save();

    QString path;
    QMap<QString, QString> mark;
    QMap<QString, QString> tip;
    QMap<QString, QString> tipWord;
    QMap<QString, QString> time;
    QMap<QString, QString> tipColor;

private:
    // One line of the file as read.
    struct Line
    {
        QByteArray bytes;    // without its line end
        QByteArray end;      // "\r\n", "\n", or empty for a last line without one
        int section = -1;    // the known section it lies in, -1 for none
        bool header = false; // the header of that section
        QString key;         // the key of an entry of that section, else null
    };
    std::vector<Line> lines;
    std::array<QMap<QString, QString>, 5> loaded;  // the maps as read
};

#include "tdxblockfile.h"

#include "globals.h"
#include "stockcode.h"
#include "savefile.h"
#include "tdxtext.h"

#include <QFile>
#include <QDebug>

namespace {

bool isBlockCode(const QString &code)
{
    if (code.size() != 6)
        return false;
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const QChar first = code.at(0);
    return first == QLatin1Char('6') || first == QLatin1Char('0') || first == QLatin1Char('3');
}

// CR LF, as 通达信 writes its block files, on every system.
const char *lineEnd()
{
    return "\r\n";
}

QByteArray blockLine(const QString &code)
{
    return (code.startsWith(QLatin1Char('6')) ? "1" : "0") + code.toLatin1() + lineEnd();
}

// The whole file through a temporary one, so a failed write keeps the old.
bool saveBlockBytes(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!writeFileWhole(path, bytes, &error)) {
        qDebug() << "Cannot write" << path << error;
        return false;
    }
    return true;
}

} // namespace

QString tdxBlockFilePath(const QString &name)
{
    return tdxDirPath.value() + QStringLiteral("T0002/blocknew/") + name + QStringLiteral(".blk");
}

QStringList readTdxBlockFile(const QString &name)
{
    QStringList codes;
    readTdxBlockFile(name, codes);
    return codes;
}

bool readTdxBlockFile(const QString &name, QStringList &codes)
{
    codes.clear();
    QFile file(tdxBlockFilePath(name));
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Cannot open" << file.fileName() << file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qDebug() << "Cannot read" << file.fileName() << file.errorString();
        return false;
    }
    for (const QString &line : splitTextLines(QString::fromUtf8(bytes))) {
        const QString text = line.trimmed();
        // "1000001" is 上证指数, not 平安银行: such a line names no stock;
        // nor does "16003001", the end of a longer number (003001 is
        // another stock).
        if (!text.isEmpty() && !StockCode::namesOtherExchange(text, text.size() - 6)
            && !StockCode::endsLongerNumber(text))
            codes << text.right(6);
    }
    return true;
}

bool writeTdxBlockFile(const QString &name, const QString &code)
{
    const QString c = code.trimmed();
    if (!isBlockCode(c))
        return false;
    if (readTdxBlockFile(name).contains(c))
        return false;
    const QString path = tdxBlockFilePath(name);
    QByteArray bytes;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            return false;
        bytes = old.readAll();
        // Written back, the part before a failed read would be the block.
        if (old.error() != QFileDevice::NoError) {
            qDebug() << "Cannot read" << path << old.errorString();
            return false;
        }
        old.close();
    }
    // A last line without its end would run into ours.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += lineEnd();
    bytes += blockLine(c);
    return saveBlockBytes(path, bytes);
}

bool replaceTdxBlockFile(const QString &path, const QStringList &codes)
{
    QByteArray bytes;
    bytes.reserve(codes.size() * 9);
    for (const QString &code : codes) {
        if (StockCode::isSixDigits(code))
            bytes += blockLine(code);
    }
    return saveBlockBytes(path, bytes);
}

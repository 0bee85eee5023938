#pragma once

// Watchlist pool files. Each pool is one file <appdir>/data/pools/<block
// name>.blk; the block name is "qrfav_" and the cleaned display name, and the
// lines are 通达信 block lines ("1600000", "0000001"), one stock each, in the
// pool's order. The folder and the settings keys of the panel
// (GlobalFavoritePanel::poolsDirPath, maxLoadCount, scanPoolFiles) hold the
// rest.
//
// These are the one reader and the one writer of pool files: the bottom
// panel and the side pop-up both go through them.
//
// GUI thread only.

#include <QString>
#include <QStringList>

// The 通达信 block line of a code: "1" + code for six digits starting with
// 6, "0" + code for six starting with 0 or 3, else empty (the code cannot be
// kept in a pool file; "6abcde" is no code).
QString tdxBlockLine(const QString &code);

// Trimmed, "自选池" when empty; \ / : * ? " < > | become "_"; trimmed again.
QString cleanPoolName(const QString &text);

// The shown name of a block name: without a leading "qrfav_", "自选池" when
// nothing is left.
QString poolDisplayName(const QString &blockName);

// <pools folder>/<block name>.blk; where file names tell the cases apart and
// only another case of the suffix is there (qrfav_x.BLK), that file.
QString poolFilePath(const QString &blockName);

// Whether the pool file of blockName can be written the way every save
// writes it (through a temporary file beside it, named as the pool's with
// seven characters more); nothing is left behind. False with the reason in
// *error: a pool of that name could be made but never saved.
bool poolFileWritable(const QString &blockName, QString *error);

// The lines of a text, each trimmed, blank ones left out. A line ends at
// CR, LF or CR LF, as the tactic pools' block import reads them: a file
// that passed through an old editor or another system may end its lines
// with CR alone.
QStringList trimmedTextLines(const QString &text);

// trimmedTextLines of a text file (UTF-8 unless a byte-order mark says
// otherwise). False when the file cannot be opened, or holds more than
// maxBytes when that is not negative (then *tooLarge is set and nothing is
// kept).
bool readTrimmedLines(const QString &path, QStringList *lines, qint64 maxBytes = -1, bool *tooLarge = nullptr);

// The codes of a pool file in order, at most maxCount (no limit when
// maxCount ≤ 0). Each line is trimmed (CR, LF and blanks cost no code);
// blank lines are skipped; the last six characters of a line are its code,
// a shorter line is taken whole; a line whose market digit or prefix names
// another exchange than its code's is an index and left out ("1000001"), so
// is a line whose last six characters end a longer number ("16003001": no
// stock, not 003001; "4300470": seven digits with no market digit of
// 通达信's in front).
// Duplicates stay. A missing or unreadable file shows as an empty pool.
QStringList loadPoolFile(const QString &blockName, int maxCount);

// The whole pool for an edit that writes it back, read as loadPoolFile reads
// it. A missing file is an empty pool. A file that is there but cannot be
// read, or is larger than any real block file, is false with the reason in
// *error: written back, the stocks in it would be lost.
bool readPoolForEdit(const QString &blockName, QStringList *codes, QString *error);

// Rewrites the pool file with the codes: each trimmed, written once, as its
// tdxBlockLine ended by CR LF on every system; codes without one are
// skipped. An index's line of the file ("1000001") or a longer number
// ("16003001"), which the readers leave out, is kept as it was written,
// after as many lines as stood before it. The file is replaced whole
// (written aside and renamed), so false, when the file cannot be written,
// leaves its old content; error (when not null) then gets the system's
// reason, for the message of the action that saved.
// Creates the folder when missing. Announced to the open views through
// PoolFileNotifier (poolfilenotice.h).
bool savePoolFile(const QString &blockName, const QStringList &codes, QString *error = nullptr);

// A failed save's message with its reason on a line of its own.
QString withSaveReason(const QString &message, const QString &reason);

// "qrfav_" + cleanPoolName(displayName), with "_2", "_3" … appended while a
// file of that name exists; the current block name counts as free.
QString uniqueBlockName(const QString &displayName, const QString &currentBlockName);

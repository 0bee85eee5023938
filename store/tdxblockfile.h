#pragma once

// 通达信's own blocks, <tdxDirPath>T0002/blocknew/<name>.blk: one stock a line,
// the market digit ("1" for codes beginning with 6, else "0") and the code.
// Read and written as UTF-8 (the lines are ASCII digits); lines written end
// with CR LF on every system. The block "bbc" is the reserve pool (备标池).

#include <QString>
#include <QStringList>

QString tdxBlockFilePath(const QString &name);

// The codes of the block in file order (the last six characters of every
// non-blank line, so longer prefixes are fine; a line whose market digit or
// prefix names another exchange than its code's is an index and left out);
// empty when it cannot be read.
QStringList readTdxBlockFile(const QString &name);
// The same into codes; false when the file is there but cannot be read
// whole (another program holds it), which is no empty block. A missing
// file is an empty block.
bool readTdxBlockFile(const QString &name, QStringList &codes);

// Adds one stock to the block, creating the file when missing (not the
// folder). False for a code that is not six digits beginning with 6, 0 or 3,
// for a code the block already has, and when the file cannot be read whole
// or written.
bool writeTdxBlockFile(const QString &name, const QString &code);

// The model export's custom blocks: replaces the block file at path whole
// (through a temporary file) with one line per code, in the order given.
// Codes that are not six digits are left out. False when the file cannot be
// written; the old file is then kept.
bool replaceTdxBlockFile(const QString &path, const QStringList &codes);

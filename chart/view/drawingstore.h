#pragma once

#include <QJsonArray>
#include <QString>

// The hand-drawn objects of each stock and period, kept in
// <data folder>/drawings.db, table DRAWINGS: one row per drawing symbol
// (code + "_" + periodKey; an index's code is its market code, "SH999999",
// since its digits name a stock too), its DATA the candle chart's drawing array as
// compact JSON. Every chart view owns one store with a named connection of
// its own; all views share the file, so two views of one stock and period
// share a row and the last save wins.
//
// Files of earlier versions kept an index's drawings under its digits; the
// first open moves those of 上证指数, 深圳成指, 创业板指, 中证500 and 沪深300
// (digits no stock carries) to the market code, once per file.
//
// The array is opaque here: the candle chart writes and reads it.
//
// GUI thread only.
class DrawingStore
{
public:
    // Registers the connection and opens the file.
    explicit DrawingStore(const QString &connectionName);
    // Closes and unregisters the connection, also one that never opened.
    ~DrawingStore();
    DrawingStore(const DrawingStore &) = delete;
    DrawingStore &operator=(const DrawingStore &) = delete;

    // The connection is registered, on the file, open and has the schema.
    bool open();
    // A stored row longer than this (in characters) is not read: ok false,
    // so nothing is saved over it.
    static constexpr qint64 MaxRowChars = 16 * 1024 * 1024;

    // The stored array of the symbol; empty when none, when the stored text
    // is not an array, or on any failure. ok (when given) is false when the
    // file could not be read (or the row is past MaxRowChars): that empty
    // array says nothing of what is stored.
    QJsonArray load(const QString &symbol, bool *ok = nullptr);
    // Replaces what is stored for the symbol; an empty array removes it.
    // All or nothing: on any failure the stored drawings stay and the
    // result is false.
    bool save(const QString &symbol, const QJsonArray &drawings);

    QString connectionName() const { return connection; }

private:
    QString connection;
};

// "m1" .. "year" for period ids 0..9, "day" for any other id: the second
// half of a drawing symbol (code + "_" + key).
QString periodKey(int periodId);

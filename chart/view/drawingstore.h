#pragma once

#include <QJsonArray>
#include <QString>

// The hand-drawn objects of each stock and period, kept in drawings.db. Every
// chart view owns one store with a named connection of its own.
//
// For now only the interface the chart view calls is here, with empty
// bodies: the file comes later.
//
// GUI thread only.
class DrawingStore
{
public:
    explicit DrawingStore(const QString &connectionName);
    ~DrawingStore();
    DrawingStore(const DrawingStore &) = delete;
    DrawingStore &operator=(const DrawingStore &) = delete;

    bool open();
    // The stored array of the symbol; empty when none.
    QJsonArray load(const QString &symbol);
    // Replaces what is stored for the symbol; an empty array removes it.
    void save(const QString &symbol, const QJsonArray &drawings);

    QString connectionName() const { return connection; }

private:
    QString connection;
};

// "m1" .. "year" for period ids 0..9, "day" for any other id: the second
// half of a drawing symbol (code + "_" + key).
QString periodKey(int periodId);

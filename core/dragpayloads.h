#pragma once

// The drag payloads that carry stocks and pools between the tactic-pool tree,
// the chart's information bar and the watchlist pools. Each is a compact JSON
// object (UTF-8, no blanks or line breaks) stored in the drag's MIME data
// under its type. Keys not listed are ignored by every reader.
//
// Drops come from other programs too, so every reader caps what it takes: a
// payload over DragPayloadMaxBytes is refused and at most DragPayloadMaxCodes
// codes are read. The builders keep to the same caps.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

// One stock: {"code", "name", "date"}.
inline constexpr char FavStockMimeType[] = "application/x-kelvane-fav-stock";
// One watchlist pool: {"blockName", "displayName", "codes": [...]}.
inline constexpr char FavoritePoolMimeType[] = "application/x-kelvane-favorite-pool";
// One tactic pool: {"name", "codes": [...]}.
inline constexpr char TacticsPoolMimeType[] = "application/x-kelvane-tactics-pool";
// The MIME text of every drag the tactic-pool tree starts.
inline constexpr char FavDragMarker[] = "FAV_DRAG";

inline constexpr int DragPayloadMaxBytes = 1 << 20;
inline constexpr int DragPayloadMaxCodes = 10000;

// "name" only when it is not empty; "code" and "date" always.
QByteArray favStockPayload(const QString &code, const QString &name, const QString &date);

struct FavStockPayload
{
    QString code;
    QString name;
    QString date;
};
// False without MIME data or without the fav-stock type. A payload that is
// not a JSON object, or is too large, reads as all three values empty.
// Values are trimmed.
bool readFavStockPayload(const QMimeData *mime, FavStockPayload *out);

// "displayName" only when it is not empty after trimming; "codes" trimmed,
// empty ones left out, in order.
QByteArray favoritePoolPayload(const QString &blockName, const QString &displayName, const QStringList &codes);

// Clears the outputs; false without MIME data, without the favorite-pool
// type or with a payload that is too large. Every value is trimmed and empty
// codes are dropped. A payload that is not a JSON object, or an object whose
// "blockName" is empty, gives the whole payload read as UTF-8 and trimmed as
// the block name (a bare block name from an older writer). True when the
// block name is not empty.
bool parseFavoritePoolPayload(const QMimeData *mime, QString *blockName, QString *displayName, QStringList *codes);
bool parseFavoritePoolPayload(const QByteArray &payload, QString *blockName, QString *displayName,
                              QStringList *codes);

// name as given; codes trimmed, of exactly six characters, each once (the
// first kept), in order.
QByteArray tacticsPoolPayload(const QString &name, const QStringList &codes);

// Clears name and codes. False without MIME data, without the tactics-pool
// type, with a payload that is too large or is not a JSON object. name is
// "name" trimmed; codes are the elements of "codes" trimmed, empty ones
// skipped, in order. True when codes is not empty.
bool readTacticsPoolPayload(const QMimeData *mime, QString *name, QStringList *codes);

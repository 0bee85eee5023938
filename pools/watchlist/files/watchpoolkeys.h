#pragma once

#include <QString>

// The watchlist pools' keys in config_trade.ini.
namespace WatchPoolKeys {

inline const QString poolOrder = QStringLiteral("MainWindow/GlobalFavoritePoolOrder");   // block names in column order
inline const QString activePool = QStringLiteral("MainWindow/GlobalFavoriteActivePool"); // block name of the active pool
inline const QString poolSizes = QStringLiteral("MainWindow/GlobalFavoritePoolSizes");   // splitter sizes in column order
inline const QString autoSortByPct = QStringLiteral("MainWindow/FavoritePoolAutoSortByPct");
inline const QString maxLoadCount = QStringLiteral("Setup/FavoritePoolMaxLoadCount");

} // namespace WatchPoolKeys

#pragma once

// Item data roles of the followed-pool tree, all in column 0.

#include <Qt>

namespace FollowRole {
enum : int {
    ShareId = Qt::UserRole + 910,
    Note = Qt::UserRole + 911,    // the share's summary or the node's note
    IsStock = Qt::UserRole + 920,
    IsShare = Qt::UserRole + 921,
    Code = Qt::UserRole + 922,
    Date = Qt::UserRole + 923,
    Name = Qt::UserRole + 924,    // as stored in the pool; may be absent
    Trades = Qt::UserRole + 925,
    Owner = Qt::UserRole + 926,
    Loaded = Qt::UserRole + 930,
    Loading = Qt::UserRole + 931,
    // A line above a share's cached pool that says how its sync went; not a
    // node of the pool.
    Status = Qt::UserRole + 932,
};
} // namespace FollowRole

#pragma once

// The ladder of the sentiment dialog: rows with at least ladderMinBoards
// limit-ups (read by setRows). Columns: streak, name, change, concept; a
// matched row whose stock left the stock table shows no change.

#include "limituprowmodel.h"

class Toplist : public LimitupRowModel
{
    Q_OBJECT
public:
    explicit Toplist(QObject *parent = nullptr);

protected:
    QVariant headerText(int section) const override;
    bool keepsRow(const LimitupRow &r) const override;
    QVariant limitupCell(const LimitupRow &r, int column, int role) const override;

private:
    bool showsChange(const LimitupRow &r) const;
};

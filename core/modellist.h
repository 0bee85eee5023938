#pragma once

// The stock models the web API offers (its model list), grouped by the
// window of the ladder tab they belong to.
//
// GUI thread only: the web-API client fills modelList from a request made on
// the GUI thread, and the ladder tab and the model lookups read it there.

#include <QString>

#include <vector>

struct ModelEntry
{
    QString name;  // shown name; "updateinfo" of the upgrade entry
    QString file;  // file of the model's stock list; "updateurl" of the upgrade entry
    qint32 role = 0;  // "role"; "newversion" of the upgrade entry
    qint32 key = 0;   // selection key; the ladder tab sets it, the reply never does
    qint32 leftcout = 0;  // window 5 only
    qint32 winpos = 0;    // window 5 only
};

struct ModelGroup
{
    std::vector<ModelEntry> entries;
    qint32 window = 0;  // 1..4 the ladder windows, 5 extra models, 6 upgrade
};

// One group per member of the last model-list reply, in member-name order.
extern std::vector<ModelGroup> modelList;

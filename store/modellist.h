#pragma once

// The model list: the stock models the service offers the ladder tab, as the
// web-API client's model-list request (Monitor::parseModelList) leaves them.
// Filled and read on the GUI thread only.

#include <QString>

#include <vector>

// One model of the list.
struct ModelEntry
{
    QString name;  // display name ("updateinfo" for the upgrade entry)
    QString file;  // file name of the model's stock list ("updateurl" for the upgrade entry)
    qint32 role = 0;      // the entry's number ("newversion" for the upgrade entry)
    qint32 key = 0;       // selection key the ladder tab matches
    qint32 leftcout = 0;  // extra models (window 5) only
    qint32 winpos = 0;    // extra models (window 5) only
};

// One member of the reply: window 1 to 4 for "win1" to "win4", 6 for
// "upgrade", 5 for "extmodel" and any other member.
struct ModelGroup
{
    std::vector<ModelEntry> entries;
    qint32 window = 0;
};

// One group per member of the last reply, in the reply's member order.
extern std::vector<ModelGroup> modelList;

// Numbers the entries of the four ladder windows: each entry of a group of
// window N (1..4) gets as key its index among window N's entries, in list
// order, which is its index in the ladder page's combo box N. Entries of
// other windows keep their keys. The only writer of keys besides the
// model-list reply (which leaves them at 0).
void assignModelKeys();

// The name, or the file name, of the first entry with that key in the
// groups of that window; an empty text when there is none.
QString modelNameOf(int key, int window);
// The file name comes from the service and names a file under
// <appdir>/data: one that is not a plain file name gives an empty text (and
// a debug line).
QString modelFileOf(int key, int window);

// Whether a name from outside may name a file in one of the program's
// folders: not empty, only letters, digits, "_", "-" and ".", and no "..".
bool isPlainFileName(const QString &name);

/*
 * Keeps the model groups and finds an entry by window and key. Keys must be assigned first: while
 * a window's entries all stand at key 0, a lookup of 0 finds the first and any other key none.
 */
#include "modellist.h"

#include <QDebug>

std::vector<ModelGroup> modelList;

namespace {

const ModelEntry *findEntry(int key, int window)
{
    for (const ModelGroup &group : modelList) {
        if (group.window != window)
            continue;
        for (const ModelEntry &entry : group.entries) {
            if (entry.key == key)
                return &entry;
        }
    }
    return nullptr;
}

} // namespace

void assignModelKeys()
{
    // The counters outlive a group, so two groups of one window with 2 and 3 entries get keys 0 to
    // 1 and 2 to 4.
    int next[4] = {0, 0, 0, 0};
    for (ModelGroup &group : modelList) {
        if (group.window < 1 || group.window > 4)
            continue;
        for (ModelEntry &entry : group.entries)
            entry.key = next[group.window - 1]++;
    }
}

QString modelNameOf(int key, int window)
{
    const ModelEntry *entry = findEntry(key, window);
    return entry ? entry->name : QString();
}

QString modelFileOf(int key, int window)
{
    const ModelEntry *entry = findEntry(key, window);
    if (!entry)
        return QString();
    if (!isPlainFileName(entry->file)) {
        qDebug() << "Model file name refused:" << entry->file;
        return QString();
    }
    return entry->file;
}

bool isPlainFileName(const QString &name)
{
    // The loop below lets single dots through, so ".." needs its own test: "a.b" passes and "a..b"
    // does not. Path separators, colons and blanks fail in the loop.
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')
            || c == QLatin1Char('.'))
            continue;
        return false;
    }
    return true;
}

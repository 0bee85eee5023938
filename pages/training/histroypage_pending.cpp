// Entry points of the room's features that come next. Each does nothing yet;
// the feature that owns it moves it to its own file.

#include "histroypage.h"

#include "pairview.h"

// Limit-up and energy panels.
void HistroyPage::editLimitupNote(const QModelIndex &index)
{
    Q_UNUSED(index)
}

// Notes editor.
void HistroyPage::showcontent(const QString &note)
{
    Q_UNUSED(note)
}


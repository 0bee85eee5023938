// Entry points of the room's features that come next. Each does nothing yet;
// the feature that owns it moves it to its own file.

#include "histroypage.h"

#include "pairview.h"

// Trade marks.
void HistroyPage::refreshTradeMarkers(PairView *view)
{
    Q_UNUSED(view)
}

QVector<TradeMark> HistroyPage::readFollowTradeMarks(const QString &trades)
{
    Q_UNUSED(trades)
    return QVector<TradeMark>();
}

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

// Tactic search.
void HistroyPage::searchTactics() {}

void HistroyPage::openTacticResult(QListWidgetItem *item)
{
    Q_UNUSED(item)
}

void HistroyPage::relayoutTacticResults() {}

void HistroyPage::showTacticPlaceholder(const QString &text)
{
    Q_UNUSED(text)
}

void HistroyPage::syncReplayResultsFromExternal(const QString &code, const QString &name)
{
    Q_UNUSED(code) Q_UNUSED(name)
}

void HistroyPage::showReplaySearchFromExternal(const QString &code, const QString &name)
{
    Q_UNUSED(code) Q_UNUSED(name)
}

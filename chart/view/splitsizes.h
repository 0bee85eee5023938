#pragma once

#include <QList>

// Sizes of a splitter after a pane is appended: the new pane takes up to
// wanted pixels from the tallest pane (the first of equals), which keeps at
// least 60 when it can; when it cannot give anything, it gives up to 10.
// An empty list gives [wanted].
QList<int> splitSizesForNewPane(QList<int> sizes, int wanted);

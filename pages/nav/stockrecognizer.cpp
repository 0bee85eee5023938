/*
 * Searches the start of the text for the code and name of each stock, orders the hits by where
 * they occur and cuts them to the limit. A single hit is emitted at once; several go to a new
 * StockToolTip, whose stockClicked is tied to the same signal, so a listener need not tell the two
 * apart. The table lock is released before anything is emitted or built, because the pop-up's
 * constructor takes it again.
 */
#include "stockrecognizer.h"

#include "stocktable.h"
#include "stocktooltip.h"

#include <QGuiApplication>
#include <QReadLocker>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

StockRecognizer::StockRecognizer(QObject *parent)
    : QObject(parent)
{
}

bool StockRecognizer::recognizeAndPick(const QString &clicked, const QPoint &globalPos)
{
    // A click names its stocks near where it is; a page's whole text would
    // hold the window for seconds (a megabyte: about ten).
    const QString text = clicked.left(MaxTextLength);
    struct Found
    {
        Stock *stock;
        int position;
    };
    std::vector<Found> found;
    {
        QReadLocker lock(&stockTableLock);
        for (Stock *stock : stockList) {
            // An empty code or name would "occur" at the start of any text.
            const int byCode = stock->code.isEmpty() ? -1 : text.indexOf(stock->code);
            const int byName = stock->name.isEmpty() ? -1 : text.indexOf(stock->name);
            if (byCode < 0 && byName < 0)
                continue;
            // The earlier of the two places counts: code at 40 and name at 12 give 12. The -1 of a
            // missing one is ruled out first, or std::min would pick it.
            const int position = byCode < 0 ? byName : byName < 0 ? byCode : std::min(byCode, byName);
            const bool known = std::any_of(found.begin(), found.end(),
                                           [&](const Found &f) { return f.stock->code == stock->code; });
            if (!known)
                found.push_back({stock, position});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.position < b.position; });
    if (found.empty())
        return false;
    // A button each: the pop-up offers what can be picked from, not a list.
    if (found.size() > size_t(MaxChoices))
        found.resize(size_t(MaxChoices));
    if (found.size() == 1) {
        QString code;
        {
            QReadLocker lock(&stockTableLock);
            code = found.front().stock->code;
        }
        emit stockCodeExtracted(code);
        return true;
    }

    // A new result replaces the last pop-up, so two never compete for the same click.
    if (toolTip)
        toolTip->deleteLater();
    QList<Stock *> stocks;
    for (const Found &f : found)
        stocks << f.stock;
    auto *tip = new StockToolTip(stocks, qobject_cast<QWidget *>(parent()));
    toolTip = tip;
    connect(tip, &StockToolTip::stockClicked, this, &StockRecognizer::stockCodeExtracted);

    tip->adjustSize();
    QPoint pos = globalPos;
    QScreen *screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // Moves the pop-up back inside the screen: 180 wide at x 1850 on a screen ending at 1920,
        // it goes to 1740.
        if (pos.x() + tip->width() > available.x() + available.width())
            pos.setX(available.x() + available.width() - tip->width());
        if (pos.y() + tip->height() > available.y() + available.height())
            pos.setY(available.y() + available.height() - tip->height());
    }
    tip->move(pos);
    tip->show();
    tip->setFocus(Qt::OtherFocusReason);
    tip->clearClosedByUser();
    return true;
}

/*
 * Applies the parts of a skin that a plain style sheet does not settle: link colours, the status
 * bar's palette, the index bar's text and a few layout gaps. Most colour choices read the global
 * skinIndex, so it must be set before these calls. Order matters as well: applySkinSheet prepares
 * the application palette, applyStatusBarPalette copies it for the bar, and applyIndexBarStyle
 * then reads its accent from the bar.
 */
#include "skinstyle.h"

#include "globals.h"
#include "skinsheet.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLayout>
#include <QMainWindow>
#include <QPalette>
#include <QStatusBar>
#include <QTableView>
#include <QtDebug>

#include <algorithm>

// On failure text is left as it was, so the caller must look at the result before using it.
bool readStyleSheet(const QString &path, QString *text)
{
    QFile file(resolveQssPath(path));
    // An empty path (a skin without a sheet) is not handed to QFile, which
    // would add a warning of its own.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // Logs the path as it was passed in, not the resolved one.
        qWarning().nospace() << "Failed to load QSS file: " << path << ' '
                             << qUtf8Printable(path.isEmpty() ? QStringLiteral("no file name") : file.errorString());
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

namespace {

// Setting a colour for one group leaves the others alone, so all three are listed; otherwise
// colours would change when a window loses activation.
const QPalette::ColorGroup colourGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

void setLinkColour(QPalette &palette, const QColor &colour)
{
    for (QPalette::ColorGroup group : colourGroups) {
        palette.setColor(group, QPalette::Link, colour);
        palette.setColor(group, QPalette::LinkVisited, colour);
    }
}

} // namespace

QColor skinLinkColor(int skin)
{
    // Qt's own blue reads on the light pages only.
    return skin == 0 ? QColor(QStringLiteral("#0000ff")) : QColor(QStringLiteral("#3ea6ff"));
}

void applySkinSheet(const QString &sheet)
{
    // Starts from the palette in force, so everything but the two link roles is kept.
    QPalette palette = QApplication::palette();
    setLinkColour(palette, skinLinkColor(skinIndex));
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

void applyStatusBarPalette(QStatusBar *bar)
{
    if (!bar)
        return;
    if (skinIndex == 1) {
        // A copy of the application palette, so this has to run again after each skin change.
        QPalette palette = QApplication::palette();
        const QColor light(QStringLiteral("#f0f0f0"));
        for (QPalette::ColorGroup group : colourGroups) {
            palette.setBrush(group, QPalette::Window, light);
            palette.setBrush(group, QPalette::Button, light);
        }
        // Its links and index changes (indexAccentColor) are drawn on light.
        setLinkColour(palette, skinLinkColor(0));
        bar->setPalette(palette);
        bar->setAutoFillBackground(true);
    } else {
        bar->setAutoFillBackground(false);
    }
    bar->update();
}

QString indexAccentColor(const QWidget *widget)
{
    switch (skinIndex) {
    case 0: return QStringLiteral("#0000ff");
    case 2: return QStringLiteral("#ff4444");
    // For the dark skin this is the link colour set by applyStatusBarPalette; asked earlier, it
    // would still return the previous one.
    default: return widget ? widget->palette().color(QPalette::Link).name() : QStringLiteral("#ff4444");
    }
}

void applyIndexBarStyle(QMainWindow *window)
{
    if (!window)
        return;
    auto *indexBar = window->findChild<QWidget *>(QStringLiteral("indexBar"));
    // The index bar sits in the status bar; the status bar is the window's own.
    auto *statusBar = window->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!indexBar || !statusBar)
        return;
    // The last colour is near black because the dark skin's status bar is light.
    const QString name = skinIndex == 0 ? QStringLiteral("#404040")
                         : skinIndex == 2 ? QStringLiteral("#D4D4D4")
                                          : QStringLiteral("#101010");
    const QString accent = indexAccentColor(statusBar);
    // pointSize() is -1 for a font sized in pixels, which would make an invalid rule, so the
    // window's font steps in.
    int points = statusBar->font().pointSize();
    if (points < 1)
        points = window->font().pointSize();
    indexBar->setStyleSheet(
        QStringLiteral("QLabel#statusIndexName { color: %1; font-size: %3pt; font-weight: 400; }"
                       "QLabel#statusIndexPct { color: %2; font-size: %3pt; font-weight: 700; }"
                       "QLabel#statusIndexAmount { color: %1; font-size: %3pt; font-weight: 400; }"
                       "QPushButton#indexBtn { color: %2; background: transparent; border: none; padding: 0; "
                       "font-size: %3pt; font-weight: 400; }"
                       "QPushButton#indexBtn:hover { text-decoration: underline; }"
                       "QPushButton#indexBtn:pressed { background: transparent; border: none; }")
            .arg(name, accent, QString::number(points)));
}

void tightenGroupBoxSpacing(QWidget *widget)
{
    if (!widget)
        return;
    // Truncated, not rounded: a scale of 1.5 gives 4.
    const int spacing = std::max(0, int(3 * uiScaleFactor));
    // The search is recursive and includes nested layouts, since these are children of their
    // parent layout.
    for (QLayout *layout : widget->findChildren<QLayout *>()) {
        bool holdsGroupBox = false;
        for (int i = 0; i < layout->count() && !holdsGroupBox; ++i) {
            QLayoutItem *item = layout->itemAt(i);
            // Spacers and nested layouts have no widget; the cast then yields null and the scan
            // goes on.
            holdsGroupBox = item && qobject_cast<QGroupBox *>(item->widget());
        }
        // Setting an equal value again would only trigger another layout pass.
        if (holdsGroupBox && layout->spacing() != spacing)
            layout->setSpacing(spacing);
    }
}

void zeroGroupBoxTableMargins(QWidget *widget)
{
    if (!widget)
        return;
    for (QGroupBox *box : widget->findChildren<QGroupBox *>()) {
        QLayout *layout = box->layout();
        // The table may sit at any depth in the box, but only the margins of the box's own layout
        // change.
        if (!layout || !box->findChild<QTableView *>())
            continue;
        QMargins m = layout->contentsMargins();
        if (m.left() == 0 && m.right() == 0)
            continue;
        // Top and bottom margins keep their values.
        m.setLeft(0);
        m.setRight(0);
        layout->setContentsMargins(m);
    }
}

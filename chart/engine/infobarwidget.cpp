/*
 * Paints a strip with the period, industry, concept and float value, and lets the user drag the
 * stock out of it together with the date of the bar being shown. Setters store a value and ask for
 * a repaint only when it differs. segments() then works out the texts and positions afresh, and
 * paintEvent just draws what it returns. shownBarIndex links the strip to the chart, and both
 * painting and dragging depend on it to find a bar.
 */
#include "infobarwidget.h"

#include "chartscale.h"
#include "kchartwidget.h"
#include "period.h"

#include <QApplication>
#include <QDate>
#include <QDrag>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <limits>

// The bar's own date wins; for minute periods without one, the day is taken from the time key. An
// empty result means that no drag can start.
QString infoBarDragDate(const ChartShow::KLineData &bar, int periodId)
{
    if (!bar.date.isEmpty())
        return bar.date;
    if (isMinutePeriod(periodId)) {
        // A calendar check as well, so a corrupt key never yields "2024-02-31".
        const QDate day = dateOfMinuteKey(bar.timeKey);
        if (day.isValid())
            return day.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return QString();
}

QString infoBarPeriodLabel(int periodId)
{
    switch (periodId) {
    case PeriodM1:
        return QStringLiteral("1分钟");
    case PeriodM5:
        return QStringLiteral("5分钟");
    case PeriodM15:
        return QStringLiteral("15分钟");
    case PeriodM30:
        return QStringLiteral("30分钟");
    case PeriodM60:
        return QStringLiteral("60分钟");
    case PeriodWeek:
        return QStringLiteral("周线");
    case PeriodMonth:
        return QStringLiteral("月线");
    case PeriodQuarter:
        return QStringLiteral("季线");
    case PeriodYear:
        return QStringLiteral("年线");
    // Daily and any id not listed above share this label.
    default:
        return QStringLiteral("日线");
    }
}

InfoBarWidget::InfoBarWidget(KChartWidget *chart, QWidget *parent) : QWidget(parent), chart(chart)
{
    setMinimumHeight(scaledPx(this, 18));
    // Without tracking, move events arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
}

void InfoBarWidget::setStock(const QString &newCode, const QString &newName)
{
    if (newCode == code && newName == name)
        return;
    code = newCode;
    name = newName;
    update();
}

void InfoBarWidget::setPeriodId(int id)
{
    if (id == periodId)
        return;
    periodId = id;
    update();
}

void InfoBarWidget::setIndexMode(bool on)
{
    if (on == indexMode)
        return;
    indexMode = on;
    update();
}

void InfoBarWidget::setThemeMode(int theme)
{
    if (theme == themeMode)
        return;
    themeMode = theme;
    update();
}

void InfoBarWidget::setTopBorderVisible(bool on)
{
    if (on == topBorder)
        return;
    topBorder = on;
    update();
}

void InfoBarWidget::setBackgroundColor(const QColor &color)
{
    if (!color.isValid() || color == background)
        return;
    background = color;
    // Both attributes follow the alpha, so going back to an opaque colour clears them again.
    // Auto-fill stays off because paintEvent fills the background itself.
    const bool translucent = color.alpha() < 255;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    setAutoFillBackground(false);
    update();
}

void InfoBarWidget::setExtraInfo(const QString &newIndustry, const QString &newConcept,
                                 const QString &newFloatValue, const QColor &newConceptColor)
{
    if (newIndustry == industry && newConcept == concept && newFloatValue == floatValue
        && newConceptColor == conceptColor)
        return;
    industry = newIndustry;
    concept = newConcept;
    floatValue = newFloatValue;
    conceptColor = newConceptColor;
    update();
}

void InfoBarWidget::setConceptColor(const QColor &color)
{
    if (color == conceptColor)
        return;
    conceptColor = color;
    update();
}

void InfoBarWidget::onCrosshairChanged(QPointF pos, int mouseX)
{
    const int idx = int(pos.x());
    // -1 means no crosshair bar, and shownBarIndex then falls back to the view. A negative mouseX
    // clears it even when pos holds a valid index.
    crosshairIndex = (idx < 0 || mouseX < 0) ? -1 : idx;
    update();
}

void InfoBarWidget::onViewChanged(int, int)
{
    // No layout is cached, so a repaint is enough to pick up the new view.
    update();
}

int InfoBarWidget::shownBarIndex() const
{
    if (!chart)
        return -1;
    const int n = chart->barCount();
    if (n == 0)
        return -1;
    // The stored index can outlast a change of data; the clamp turns index 250 into 199 when 200
    // bars are left.
    if (crosshairIndex >= 0)
        return std::max(0, std::min(crosshairIndex, n - 1));
    // Without a crosshair the last bar in view counts. With start 100, 60 visible and 5 blank, 55
    // bars are in view: of 300 bars that is bar 154, of 140 it is bar 139.
    const int inView = std::max(1, chart->visibleCount() - chart->rightBlankBars());
    return std::max(0, std::min(n, chart->startIndex() + inView) - 1);
}

QFont InfoBarWidget::barFont() const
{
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setPointSizeF(scaledTextSize(this, 9));
    return font;
}

QVector<InfoBarSegment> InfoBarWidget::segments() const
{
    ChartShow::KLineData bar;
    // The bar is fetched only to learn whether one exists; its prices are not used below.
    if (!chart || !chart->barAt(shownBarIndex(), bar))
        return {};

    const bool light = themeMode == 1;
    const QColor labelColor = light ? QColor(96, 96, 96) : QColor(180, 180, 180);
    const QColor valueColor = light ? QColor(32, 32, 32) : QColor(255, 255, 255);
    const QColor industryColor(light ? QStringLiteral("#404040") : QStringLiteral("#ffb20c"));
    const QColor conceptInk = conceptColor.isValid() ? conceptColor : QColor(QStringLiteral("#00a2fa"));
    auto orNone = [](const QString &text) {
        const QString t = text.trimmed();
        return t.isEmpty() ? QStringLiteral("--") : t;
    };

    // Measured with the font that paintEvent sets; a different one would make the texts overlap or
    // drift apart.
    const QFontMetrics fm(barFont(), this);
    const int left = scaledPx(this, 6);
    const QString period = infoBarPeriodLabel(periodId);
    if (indexMode)
        return {{left, period, labelColor}};

    // The line as wide as the strip allows: the full labels, else short
    // ones with narrower gaps, else the industry and concept names cut
    // short. The market value is never the text that gives way.
    QString industryText = orNone(industry);
    QString conceptText = orNone(concept);
    const QString valueText = orNone(floatValue);
    struct Labels
    {
        const char *industry, *concept, *value;
        int gap;
    };
    const Labels full{"行业：", "最新概念：", "流通市值：", 10};
    const Labels brief{"行业：", "概念：", "市值：", 4};
    const auto widthOf = [&](const Labels &l, const QString &ind, const QString &con) {
        // The left margin, three gaps and seven texts, matching what is added below when the names
        // are shown.
        return left + fm.horizontalAdvance(period) + 3 * scaledPx(this, l.gap)
               + fm.horizontalAdvance(QString::fromUtf8(l.industry)) + fm.horizontalAdvance(ind)
               + fm.horizontalAdvance(QString::fromUtf8(l.concept)) + fm.horizontalAdvance(con)
               + fm.horizontalAdvance(QString::fromUtf8(l.value)) + fm.horizontalAdvance(valueText);
    };
    // A hidden strip may not be laid out yet: it measures the whole line.
    const int room = isVisible() ? width() : std::numeric_limits<int>::max();
    Labels labels = full;
    if (widthOf(full, industryText, conceptText) > room) {
        labels = brief;
        const int over = widthOf(brief, industryText, conceptText) - room;
        if (over > 0) {
            // The longer name gives first, then both alike.
            int ind = fm.horizontalAdvance(industryText);
            int con = fm.horizontalAdvance(conceptText);
            // keep is the width left for both names. With an industry of 100, a concept of 30 and
            // 40 too many, keep is 90: the concept stays at 30 and the industry shrinks to 60.
            // With 100 and 60 and 50 too many, both end at 55.
            const int keep = std::max(0, ind + con - over);
            const int least = fm.horizontalAdvance(QStringLiteral("…"));
            int conRoom = std::max(least, std::min(con, std::max(keep / 2, keep - ind)));
            int indRoom = std::max(least, std::min(ind, keep - conRoom));
            // Worked out again from what the industry really took, since the ellipsis minimum may
            // have raised its share.
            conRoom = std::max(least, std::min(con, keep - indRoom));
            industryText = fm.elidedText(industryText, Qt::ElideRight, indRoom);
            conceptText = fm.elidedText(conceptText, Qt::ElideRight, conRoom);
        }
    }
    // Narrower still, the strip names the period and the value only.
    const bool namesShown = widthOf(labels, industryText, conceptText) <= room || labels.gap == full.gap;

    const int gap = scaledPx(this, labels.gap);
    QVector<InfoBarSegment> out;
    int x = left;
    // Appends a text at the current x and moves x past it. The gaps are added by hand outside, so
    // a label and its value stay together.
    auto add = [&](const QString &text, const QColor &color) {
        if (text.isEmpty())
            return;
        out.append({x, text, color});
        x += fm.horizontalAdvance(text);
    };

    add(period, labelColor);
    // Without the names the value follows the period after a single gap.
    if (namesShown) {
        x += gap;
        add(QString::fromUtf8(labels.industry), labelColor);
        add(industryText, industryColor);
        x += gap;
        add(QString::fromUtf8(labels.concept), labelColor);
        add(conceptText, conceptInk);
    }
    x += gap;
    add(QString::fromUtf8(labels.value), labelColor);
    add(valueText, valueColor);
    return out;
}

void InfoBarWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A fully transparent background is not painted, so whatever lies beneath stays visible.
    if (background.alpha() > 0)
        p.fillRect(rect(), background);
    if (topBorder) {
        const QColor line(themeMode == 1   ? QStringLiteral("#dcdcdc")
                          : themeMode == 2 ? QStringLiteral("#3A3A3A")
                                           : QStringLiteral("#600000"));
        p.setPen(QPen(line, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(rect().topLeft(), rect().topRight());
    }
    const QVector<InfoBarSegment> parts = segments();
    if (parts.isEmpty())
        return;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(barFont());
    const QFontMetrics fm = p.fontMetrics();
    // Centres the text by its ascent and descent: height 18, ascent 10 and descent 3 give baseline
    // 12, so the text spans 2 to 15.
    const int baseline = (height() + fm.ascent() - fm.descent()) / 2;
    for (const InfoBarSegment &part : parts) {
        p.setPen(part.color);
        p.drawText(part.x, baseline, part.text);
    }
}

void InfoBarWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The drag distance is measured from here. A new press also lifts the block left by a
        // refused drop.
        pressPos = event->pos();
        dragBlocked = false;
    }
    QWidget::mousePressEvent(event);
}

void InfoBarWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragBlocked = false;
    QWidget::mouseReleaseEvent(event);
}

void InfoBarWidget::mouseMoveEvent(QMouseEvent *event)
{
    // An index is no stock: its digits name a stock too (上证指数 000001 is
    // 平安银行), so the pools would take the wrong instrument.
    ChartShow::KLineData bar;
    // A drag needs the left button, enough distance from the press, a stock code and a shown bar.
    // barAt comes last because it relies on the chart test before it.
    if (!(event->buttons() & Qt::LeftButton) || dragBlocked
        || (event->pos() - pressPos).manhattanLength() < QApplication::startDragDistance()
        || code.isEmpty() || indexMode || !chart || !chart->barAt(shownBarIndex(), bar)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QString date = infoBarDragDate(bar, periodId);
    if (date.isEmpty()) {
        QWidget::mouseMoveEvent(event);
        return;
    }

    // The drag takes ownership of the mime data, and this widget is the parent of the drag.
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(FavStockMimeType), favStockPayload(code, name, date));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);

    const QString label = (name.isEmpty() ? code : name + QLatin1Char(' ') + code) + QLatin1Char(' ') + date;
    const QPixmap image = dragPixmap(label);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(scaledPx(this, 12), image.height() / 2));
    // The drag runs an event loop of its own, in which the view may close.
    QPointer<InfoBarWidget> self(this);
    // Blocks until the drop or cancel, so members may be touched afterwards only through the check
    // of self.
    const Qt::DropAction dropped = execDrag(drag);
    // A refused or cancelled drop must not restart at once while the button is held.
    if (self && dropped == Qt::IgnoreAction)
        dragBlocked = true;
}

Qt::DropAction InfoBarWidget::execDrag(QDrag *drag)
{
    // Only copying is offered: the strip keeps its stock whatever the target does.
    return drag->exec(Qt::CopyAction);
}

QPixmap InfoBarWidget::dragPixmap(const QString &text) const
{
    QFont f = font();
    // A font set in pixels reports a point size of -1, and the first test leaves it alone.
    if (f.pointSizeF() > 0 && f.pointSizeF() < 8)
        f.setPointSizeF(8);
    const QFontMetrics fm(f);
    const int px = scaledPx(this, 10);
    const int py = scaledPx(this, 6);
    // Short labels still get a minimum size; longer ones grow the image by their width plus
    // padding on both sides.
    const int w = std::max(scaledPx(this, 120), fm.horizontalAdvance(text) + 2 * px);
    const int h = std::max(scaledPx(this, 20), fm.height() + 2 * py);

    QPixmap pixmap(w, h);
    // A new pixmap has undefined content, and the corners outside the rounded box would show it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(QColor(255, 0, 0, 200), 1));
    p.setBrush(QColor(0, 0, 0, 180));
    const int radius = scaledPx(this, 6);
    // One pixel less each way keeps the right and bottom outline inside the image.
    p.drawRoundedRect(QRectF(0, 0, w - 1, h - 1), radius, radius);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, w - 1, h - 1).adjusted(px, py, -px, -py), Qt::AlignLeft | Qt::AlignVCenter, text);
    return pixmap;
}

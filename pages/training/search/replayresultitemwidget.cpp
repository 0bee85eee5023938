/*
 * Lays out and fills one row of a result list. The constructor creates the labels once and leaves
 * the texts that depend on a record empty; refresh then works out every text and width from
 * record, summary and layoutWidth and can be repeated when they change. applyTheme sets colours,
 * font weight and icon size and ends in refresh, because refresh measures with the fonts and the
 * icon width the labels have at that moment. The free functions below render the icon and build
 * the badge markup for these two methods.
 */
#include "replayresultitemwidget.h"

#include "globals.h"
#include "inerttextdocument.h"
#include "scaledpx.h"
#include "svgicons.h"
#include "topbar.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>

#include <cmath>

// Outside any namespace: the resources live in a static library.
static void registerRoomIcons()
{
    // The macro declares the resource's init function in the scope where it stands, so inside a
    // namespace it would name a function that does not exist and linking would fail.
    Q_INIT_RESOURCE(roomicons);
}

namespace {

void initRoomIcons()
{
    // The comma expression gives the void call a value, so that a function-local static can run
    // the registration on the first call only.
    static const bool done = (registerRoomIcons(), true);
    Q_UNUSED(done);
}

// Left, top, right, bottom. The constructor applies them, and refresh falls back on them when the
// widget has no layout.
const QMargins defaultMargins(0, 4, 6, 4);

// The pointers refer to string literals, which live as long as the program, so the struct can be
// returned and copied freely.
struct RowColors
{
    const char *title;
    const char *meta;
    const char *previewBackground;
    const char *previewText;
};

RowColors rowColors(int skin)
{
    switch (skin) {
    case 0:
        return {"#1f2328", "#5b6472", "#f6f8fb", "#334155"};
    case 2:
        return {"#d9e1ea", "#9eacbc", "#20262d", "#cfd8e3"};
    // Every skin number other than 0 and 2 ends here, so an unknown one still gets a complete set
    // of colours.
    default:
        return {"#f0dfdf", "#caa7a7", "#261717", "#ead6d6"};
    }
}

// The height of one line of text as drawn, fallback fonts included.
int shownLineHeight(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    // No width was set on the line, so it is endLayout that lays the whole text out on it; the
    // height has to be read after this call.
    layout.endLayout();
    return line.isValid() ? int(std::ceil(line.height())) : 0;
}

// Names and notes come from the pools, perhaps someone else's: shown as
// text, never as markup that could name a file or a share.
QLabel *plainLabel()
{
    // Created without a parent: the label gets its owner when its layout is attached to a widget,
    // so each caller has to add it to one.
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    return label;
}

} // namespace

ReplayResultItemWidget::ReplayResultItemWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(defaultMargins);
    outer->setSpacing(3);

    auto *container = new QWidget;
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(6);

    title = plainLabel();
    title->setTextFormat(Qt::RichText); // the badges; the name in it is escaped
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    tradesIcon = plainLabel();
    tradesIcon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tradesIcon->hide();
    dateLabel = plainLabel();
    dateLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(title);
    top->addWidget(tradesIcon, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the coin next to the title and pushes the
    // date to the right edge.
    top->addStretch(1);
    top->addWidget(dateLabel, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(top);

    poolLabel = plainLabel();
    poolLabel->setToolTip(QString());
    column->addWidget(poolLabel);
    outer->addWidget(container);

    preview = plainLabel();
    // The lines come broken and clamped (wrapTextToLines); the label's own
    // wrap would break a line that fits once more and push the second line
    // out of the two-line height.
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Ignored horizontally, so a long note cannot widen the row; the height is the one refresh
    // fixes.
    preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    outer->addWidget(preview);
}

ReplayResultItemWidget::~ReplayResultItemWidget() = default;

void ReplayResultItemWidget::refresh()
{
    const QMargins margins = layout() ? layout()->contentsMargins() : defaultMargins;
    // With the default margins a layoutWidth of 180 leaves 180 - 0 - 6 = 174. The floor of 80
    // keeps the widths below positive for a very narrow list.
    const int available = std::max(80, layoutWidth - margins.left() - margins.right());
    // The 8 is the left and right padding of 4px each in the preview's style sheet: 174 leaves 166
    // for the text.
    const int previewWidth = std::max(80, available - 8);

    dateLabel->setText(QStringLiteral("收藏日期：%1").arg(record.date));
    tradesIcon->setVisible(record.hasTrades);

    QString badges;
    // The bare badge texts are kept beside the markup because QFontMetrics would measure the tags
    // as text.
    QStringList badgeTexts;
    if (record.isStarBoard) {
        badges += boardBadgeHtml(QStringLiteral("科"), QColor(QStringLiteral("#8a5cff")));
        badgeTexts << QStringLiteral("科");
    }
    if (record.isChiNextBoard) {
        badges += boardBadgeHtml(QStringLiteral("创"), QColor(QStringLiteral("#ff8a3d")));
        badgeTexts << QStringLiteral("创");
    }
    const QFontMetrics titleMetrics(title->font());
    // The badges take their room first, or the code would be cut off
    // without an ellipsis.
    int badgeWidth = 0;
    // This repeats what boardBadgeHtml writes: bold text and a 6px right margin per badge, then
    // the one no-break space. A change to the badge's style has to be made here too.
    if (!badges.isEmpty()) {
        badges += QStringLiteral("&nbsp;");
        QFont bold = title->font();
        bold.setWeight(QFont::Bold);
        const QFontMetrics boldMetrics(bold);
        for (const QString &text : qAsConst(badgeTexts))
            badgeWidth += boldMetrics.horizontalAdvance(text) + 6;
        badgeWidth += titleMetrics.horizontalAdvance(QChar(0x00a0));
    }
    const int dateWidth = QFontMetrics(dateLabel->font()).horizontalAdvance(dateLabel->text());
    const int iconRoom = record.hasTrades ? tradesIcon->width() + 18 : 12;
    // For example, 174 available, a date 100 wide and a 14px coin give 174 - 100 - 32 = 42, raised
    // to 60; without the coin it is 174 - 100 - 12 = 62.
    const int nameWidth = std::max(60, available - dateWidth - iconRoom);
    // Never less than the width of the ellipsis (U+2026), so a cut name still shows one when the
    // badges use up the room.
    const int textWidth = std::max(titleMetrics.horizontalAdvance(QChar(0x2026)), nameWidth - badgeWidth);
    // Both values go into one arg call: with two chained calls a "%2" inside the name would be
    // taken for the place of the code. A record without a name carries its code as name, so the
    // code then appears twice.
    const QString plain = QStringLiteral("%1  %2").arg(record.name, record.code);
    // Elided first and escaped afterwards; the other way round the cut could fall inside an entity
    // such as &amp; and the entity's characters would be measured as text.
    title->setText(badges + titleMetrics.elidedText(plain, Qt::ElideRight, textWidth).toHtmlEscaped());
    title->adjustSize();
    // A short title keeps its natural width, so the coin follows it directly; a long one stops at
    // nameWidth.
    title->setFixedWidth(std::min(nameWidth, title->sizeHint().width()));

    const QString pool = QStringLiteral("策略池：%1").arg(record.poolPath);
    poolLabel->setText(QFontMetrics(poolLabel->font()).elidedText(pool, Qt::ElideRight, available));
    // The label may be shortened, so the tool tip is given the whole path.
    poolLabel->setToolTip(plainToolTip(pool));

    preview->setFixedWidth(available);
    // A hidden preview takes no room in the layout, so a row without a note is shorter.
    preview->setVisible(!summary.isEmpty());
    if (summary.isEmpty()) {
        preview->clear();
        return;
    }
    const QFontMetrics metrics(preview->font());
    const QString lines = wrapTextToLines(summary, metrics, previewWidth, 2);
    preview->setText(lines);
    // Chinese comes from a fallback font whose lines are taller than the
    // label font's line spacing; two such lines must fit.
    int lineHeight = metrics.lineSpacing();
    for (const QString &line : lines.split(QLatin1Char('\n')))
        lineHeight = std::max(lineHeight, shownLineHeight(preview->font(), line));
    // Always room for two lines, even if the note fills one. A line height of 17 gives 44; 6 of
    // the extra 10 are the 3px padding above and below.
    preview->setFixedHeight(2 * lineHeight + 10);
}

void ReplayResultItemWidget::applyTheme()
{
    const RowColors c = rowColors(skinIndex);
    setStyleSheet(QStringLiteral("QWidget{background:transparent;border:none;}"
                                 "QLabel{background:transparent;border:none;}"
                                 "QLabel#replayPreviewLabel{background:%1;border-radius:4px;border:none;"
                                 "padding:3px 4px;margin:0px;}")
                      .arg(QLatin1String(c.previewBackground)));
    title->setTextFormat(Qt::RichText);
    title->setStyleSheet(QStringLiteral("QLabel{color:%1;font-weight:600;}").arg(QLatin1String(c.title)));
    const QString meta = QStringLiteral("QLabel{color:%1;}").arg(QLatin1String(c.meta));
    dateLabel->setStyleSheet(meta);
    poolLabel->setStyleSheet(meta);
    // Both style sheets select the preview by this object name; without it their background,
    // padding and text colour would not reach the label.
    preview->setObjectName(QStringLiteral("replayPreviewLabel"));
    preview->setStyleSheet(QStringLiteral("QLabel#replayPreviewLabel{color:%1;background:%2;padding:3px 4px;"
                                          "margin:0px;border-radius:4px;}")
                               .arg(QLatin1String(c.previewText), QLatin1String(c.previewBackground)));
    const int s = scaledPx(14, 12);
    tradesIcon->setPixmap(
        renderSvgInColor(QStringLiteral(":/icon/svg/dollar.svg"), QColor(QStringLiteral("#ffcc33")), QSize(s, s)));
    // The fixed size also sets width(), which refresh subtracts from the title's room, so it has
    // to come before the refresh below.
    tradesIcon->setFixedSize(s, s);
    tradesIcon->setAlignment(Qt::AlignCenter);
    refresh();
}

QPixmap renderSvgInColor(const QString &svgPath, const QColor &color, const QSize &size)
{
    // Has to come before the load, since the path may point into these resources.
    initRoomIcons();
    // The top bar's recolouring; what it cannot read or render comes back
    // without a pixmap.
    const QPixmap pixmap = loadCurrentColorSvgIcon(svgPath, color, size).pixmap(size);
    return pixmap.isNull() ? renderTintedSvgIcon(svgPath, size, color) : pixmap;
}

// The text is escaped here, so callers pass it raw. color.name() has the form #rrggbb and drops
// any alpha.
QString boardBadgeHtml(const QString &text, const QColor &color)
{
    return QStringLiteral("<span style=\"display:inline-block;margin-right:6px;color:%1;font-weight:700;\">%2</span>")
        .arg(color.name(), text.toHtmlEscaped());
}

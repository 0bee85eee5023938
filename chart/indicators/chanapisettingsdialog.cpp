/*
 * Lets the user edit one ChanTheoryStyle through spin boxes, combo boxes and colour buttons. The
 * constructor builds the widgets before it calls setStyle, because setStyle writes straight into
 * them. Widths and pen styles live in their boxes until style() reads them back, while the colours
 * live in the colors array and the buttons only show them. After a change to that array,
 * paintColorButtons has to run or the buttons show the old colours.
 */
#include "chanapisettingsdialog.h"

#include "prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Indexed by ColorRole, so the titles must stay in the order of that enum.
const char *const ColorTitles[] = {"选择顶文字颜色", "选择底文字颜色", "选择笔颜色", "选择上涨段颜色",
                                   "选择下跌段颜色", "选择笔中枢颜色", "选择段中枢颜色"};

// The skins style every widget; these take the plain application look.
template <typename W> void plainLook(W *w)
{
    w->setPalette(QApplication::palette(w));
    w->setStyleSheet(QString());
}

QComboBox *penStyleBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    // The order is the mapping: index + 1 is the stored pen style, which also matches Qt::PenStyle
    // from SolidLine (1) to DashDotDotLine (5).
    box->addItems({QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线"), QStringLiteral("点划线"),
                   QStringLiteral("点点划线")});
    plainLook(box);
    // The popup list is a widget of its own, so it needs the same treatment as the box.
    plainLook(box->view());
    return box;
}

QSpinBox *widthBox(QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(1, 10);
    plainLook(box);
    return box;
}

int penStyleIndex(int penStyle)
{
    // Inverse of the index + 1 in style(): 3 gives index 2, while 0 or 9 gives index 0.
    return penStyle >= 1 && penStyle <= 5 ? penStyle - 1 : 0;
}

} // namespace

ChanApiSettingsDialog::ChanApiSettingsDialog(QWidget *parent) : QDialog(parent)
{
    QFont f = font();
    f.setFamily(QStringLiteral("Microsoft YaHei"));
    setFont(f);
    setWindowTitle(QStringLiteral("缠论设置"));

    biWidthBox = widthBox(this);
    segmentWidthBox = widthBox(this);
    biPenStyleBox = penStyleBox(this);
    segmentPenStyleBox = penStyleBox(this);
    for (int i = 0; i < ColorCount; ++i) {
        colorButtons[i] = new QPushButton(this);
        // i is captured by value, so each button keeps its own role after the loop has ended.
        connect(colorButtons[i], &QPushButton::clicked, this, [this, i] { pickColor(i); });
    }

    const ChanTheoryStyle defaults;
    setStyle(defaults);

    // Rows follow the reading order of the form, not the enum, so the buttons are fetched by role.
    // The form has no parent until addLayout hands it to the dialog's layout.
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("顶文字颜色"), colorButtons[FractalTop]);
    form->addRow(QStringLiteral("底文字颜色"), colorButtons[FractalBottom]);
    form->addRow(QStringLiteral("笔线粗"), biWidthBox);
    form->addRow(QStringLiteral("笔线型"), biPenStyleBox);
    form->addRow(QStringLiteral("笔颜色"), colorButtons[Bi]);
    form->addRow(QStringLiteral("段线粗"), segmentWidthBox);
    form->addRow(QStringLiteral("段线型"), segmentPenStyleBox);
    form->addRow(QStringLiteral("上涨段颜色"), colorButtons[SegmentUp]);
    form->addRow(QStringLiteral("下跌段颜色"), colorButtons[SegmentDown]);
    form->addRow(QStringLiteral("笔中枢颜色"), colorButtons[BiHub]);
    form->addRow(QStringLiteral("段中枢颜色"), colorButtons[SegmentHub]);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    paintColorButtons();
}

void ChanApiSettingsDialog::setStyle(const ChanTheoryStyle &s)
{
    colors[FractalTop] = s.fractalTopTextColor;
    colors[FractalBottom] = s.fractalBottomTextColor;
    colors[Bi] = s.biColor;
    colors[SegmentUp] = s.segmentUpColor;
    colors[SegmentDown] = s.segmentDownColor;
    colors[BiHub] = s.biHubColor;
    colors[SegmentHub] = s.segmentHubColor;
    // The same limits as the range in widthBox: 0 becomes 1 and 25 becomes 10.
    biWidthBox->setValue(qBound(1, s.biWidth, 10));
    segmentWidthBox->setValue(qBound(1, s.segmentWidth, 10));
    biPenStyleBox->setCurrentIndex(penStyleIndex(s.biPenStyle));
    segmentPenStyleBox->setCurrentIndex(penStyleIndex(s.segmentPenStyle));
    paintColorButtons();
}

ChanTheoryStyle ChanApiSettingsDialog::style() const
{
    ChanTheoryStyle s;
    s.fractalTopTextColor = colors[FractalTop];
    s.fractalBottomTextColor = colors[FractalBottom];
    s.biColor = colors[Bi];
    s.segmentUpColor = colors[SegmentUp];
    s.segmentDownColor = colors[SegmentDown];
    s.biHubColor = colors[BiHub];
    s.segmentHubColor = colors[SegmentHub];
    s.biWidth = biWidthBox->value();
    s.segmentWidth = segmentWidthBox->value();
    // A combo box without a selection reports index -1, which is stored as the solid style 1.
    s.biPenStyle = biPenStyleBox->currentIndex() < 0 ? 1 : biPenStyleBox->currentIndex() + 1;
    s.segmentPenStyle = segmentPenStyleBox->currentIndex() < 0 ? 1 : segmentPenStyleBox->currentIndex() + 1;
    return s;
}

void ChanApiSettingsDialog::pickColor(int role)
{
    const QColor chosen =
        Prompts::instance().getColor(this, colors[role], QString::fromUtf8(ColorTitles[role]));
    // An invalid colour means nothing was chosen; the role keeps its colour.
    if (!chosen.isValid())
        return;
    colors[role] = chosen;
    paintColorButtons();
}

void ChanApiSettingsDialog::paintColorButtons()
{
    for (int i = 0; i < ColorCount; ++i) {
        if (!colorButtons[i])
            continue;
        // HexRgb leaves out alpha, so a translucent colour is shown opaque.
        colorButtons[i]->setStyleSheet(QStringLiteral("background-color:%1;").arg(colors[i].name(QColor::HexRgb)));
        colorButtons[i]->setText(QString());
    }
}

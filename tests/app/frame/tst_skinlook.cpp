/*
 * Builds one sample window out of plain Qt widgets and compares single pixels of it with the
 * colours expected from each skin; a second test opens message boxes and looks for cut text.
 * keyColours sets the colour table and the style sheet first, then calls buildWindow, because
 * fillStocks copies colours out of the global table as it creates the cells. The window is shown,
 * a row is selected and a tool tip is raised before anything is grabbed. Since colours and sheet
 * are shared by the whole process, cleanup resets them after each data row.
 */
#include "testmain.h"
#include "skinuse.h"

#include "globals.h"
#include "skinsheet.h"
#include "skinsheets.h"
#include "skinstyle.h"
#include "textfit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <memory>

// What a person sees of each skin: one window with the top bar, tabs, a
// stock table, input controls, a tool tip and the status bar. The key
// colours are probed; with KELVANE_SKIN_SHOTS set to a folder the pictures
// are saved there as skin_<name>.png.
namespace {

// The window owns everything else here: the other pointers are its descendants, or the table's in
// the case of the model, and are valid only as long as window lives. Returning the struct moves
// that ownership to the caller.
struct SkinWindow
{
    std::unique_ptr<QMainWindow> window;
    QWidget *central = nullptr;
    QWidget *topBar = nullptr;
    QTabWidget *tabs = nullptr;
    QTableView *table = nullptr;
    QStandardItemModel *model = nullptr;
    QLineEdit *edit = nullptr;
};

// Returns a bare pointer that the caller must hand to a model, which then owns it. Vertical
// centring is added to whichever horizontal alignment is passed.
QStandardItem *item(const QString &text, const QColor &colour, Qt::Alignment align = Qt::AlignLeft)
{
    auto *it = new QStandardItem(text);
    it->setForeground(colour);
    it->setTextAlignment(align | Qt::AlignVCenter);
    return it;
}

void fillStocks(QStandardItemModel *model)
{
    struct Row
    {
        const char *code, *name;
        double change;
        const char *industry, *concept;
    };
    const Row rows[] = {
        {"600519", "贵州茅台", 1.25, "酿酒行业", "白酒 消费龙头"},
        {"300750", "宁德时代", -2.31, "电池", "锂电池 储能"},
        {"000001", "平安银行", 0.00, "银行", "深股通 MSCI"},
        {"002594", "比亚迪", 10.01, "汽车整车", "新能源车 刀片电池"},
        {"601318", "中国平安", 3.47, "保险", "沪股通 金融科技"},
        {"688981", "中芯国际", 5.62, "半导体", "芯片 国产替代"},
        {"600036", "招商银行", -0.45, "银行", "破净股 高股息"},
        {"000858", "五粮液", 0.88, "酿酒行业", "白酒 国企改革"},
    };
    model->setHorizontalHeaderLabels({"代码", "名称", "涨幅", "强度", "行业", "概念"});
    // Colours are copied into the items at this moment, so a later change of skin would not
    // recolour a table that is already filled.
    const SkinColorTable &c = skinColorTable;
    int n = 0;
    for (const Row &r : rows) {
        // The limit case has to be tested first, because 10.01 is also above 0 and would otherwise
        // get the plain rise colour. 3.47 gets the rise colour, -2.31 the fall colour and 0.00 the
        // neutral one.
        const QColor change = r.change > 9.9 ? c.highlightColor
                              : r.change > 0 ? c.riseColor
                              : r.change < 0 ? c.fallColor
                                             : c.neutralTextColor;
        // The strength column counts up from the row number: 40, 47, 54 and so on to 89 in the
        // eighth row. A name gets the second highlight colour only when its change is above 9.9.
        const QList<QStandardItem *> cells = {
            item(QString::fromLatin1(r.code), c.codeColor),
            item(QString::fromUtf8(r.name), r.change > 9.9 ? c.secondHighlightColor : c.codeColor),
            item(QString::number(r.change, 'f', 2) + "%", change, Qt::AlignRight),
            item(QString::number(40 + 7 * n++), c.neutralTextColor, Qt::AlignRight),
            item(QString::fromUtf8(r.industry), c.neutralTextColor),
            item(QString::fromUtf8(r.concept), c.neutralTextColor),
        };
        model->appendRow(cells);
    }
    // A marked row, as the models draw one.
    for (int col = 0; col < model->columnCount(); ++col) {
        // Done after the rows exist, as it overrides the colours they were given. It uses row 4,
        // clear of rows 0 to 2, whose backgrounds keyColours probes.
        model->item(4, col)->setBackground(c.markColor);
        model->item(4, col)->setForeground(QColor(Qt::black));
    }
}

// Puts the window together without showing it. The object names and dynamic properties are there
// so that style sheet rules can pick out single widgets; the skin should already be set when this
// is called.
SkinWindow buildWindow()
{
    SkinWindow s;
    s.window = std::make_unique<QMainWindow>();
    QMainWindow *w = s.window.get();
    w->setWindowTitle("kelvane");
    s.central = new QWidget;
    s.central->setObjectName("centralContainer");
    auto *root = new QVBoxLayout(s.central);
    // The margin leaves a 6 pixel strip of the central widget uncovered, and keyColours reads its
    // background at (2, 2) in that strip.
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(4);

    s.topBar = new QWidget;
    s.topBar->setObjectName("topBar");
    // Asks for the style sheet's background to be painted on this plain QWidget; the top bar probe
    // reads that background.
    s.topBar->setAttribute(Qt::WA_StyledBackground);
    auto *top = new QHBoxLayout(s.topBar);
    top->setContentsMargins(4, 2, 4, 2);
    for (const char *name : {"市场", "导航", "复盘", "交易", "设置"}) {
        auto *b = new QPushButton(QString::fromUtf8(name));
        // A sheet can select on a dynamic property. It is set before the widget is first shown, as
        // a later change would not restyle the button by itself.
        b->setProperty("topbarRole", "nav");
        b->setCheckable(true);
        b->setChecked(qstrcmp(name, "市场") == 0);
        top->addWidget(b);
    }
    // Puts the spare width between the navigation and the window buttons, around the middle of the
    // bar, where its colour is probed.
    top->addStretch(1);
    for (const char *name : {"—", "□", "×"}) {
        auto *b = new QPushButton(QString::fromUtf8(name));
        b->setProperty("topbarRole", qstrcmp(name, "×") == 0 ? "close" : "win");
        top->addWidget(b);
    }
    root->addWidget(s.topBar);
    auto *divider = new QFrame;
    divider->setObjectName("topBarDivider");
    root->addWidget(divider);

    auto *body = new QHBoxLayout;
    s.tabs = new QTabWidget;
    s.table = new QTableView;
    s.table->setAlternatingRowColors(true);
    s.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    s.table->verticalHeader()->hide();
    // setModel does not take ownership, so the model gets the table as its parent and is destroyed
    // with it.
    s.model = new QStandardItemModel(s.table);
    fillStocks(s.model);
    s.table->setModel(s.model);
    // Needs the model in place, since the widths are taken from the cell contents; the last column
    // then takes up whatever width is left.
    s.table->resizeColumnsToContents();
    s.table->horizontalHeader()->setStretchLastSection(true);
    // The first tab added becomes the current one, so the tab at index 0 is the one to probe for
    // the selected colour.
    s.tabs->addTab(s.table, "实时行情");
    s.tabs->addTab(new QWidget, "涨停板");
    s.tabs->addTab(new QWidget, "自选股");
    body->addWidget(s.tabs, 3);

    auto *box = new QGroupBox("条件设置");
    auto *form = new QVBoxLayout(box);
    s.edit = new QLineEdit("宁德时代 300750");
    form->addWidget(s.edit);
    auto *combo = new QComboBox;
    combo->addItems({"主板", "创业板", "全部"});
    form->addWidget(combo);
    auto *spin = new QSpinBox;
    spin->setValue(7);
    spin->setSuffix("%");
    form->addWidget(spin);
    // The check boxes and radio buttons come in pairs, one on and one off, so the saved picture
    // shows both states. The radio buttons share a parent and so exclude each other.
    auto *check = new QCheckBox("过滤市场");
    check->setChecked(true);
    form->addWidget(check);
    form->addWidget(new QCheckBox("止跌模型"));
    auto *radio = new QRadioButton("今日涨停");
    radio->setChecked(true);
    form->addWidget(radio);
    form->addWidget(new QRadioButton("昨日涨停"));
    auto *red = new QPushButton("更新数据");
    red->setObjectName("redbutton");
    form->addWidget(red);
    auto *primary = new QPushButton("登录");
    primary->setObjectName("primaryButton");
    form->addWidget(primary);
    form->addStretch(1);
    body->addWidget(box, 1);
    root->addLayout(body, 1);
    w->setCentralWidget(s.central);

    QStatusBar *bar = w->statusBar();
    bar->setSizeGripEnabled(false);
    // Starts as a child of the main window; adding it to the status bar below moves it there.
    auto *indexBar = new QWidget(w);
    indexBar->setObjectName("indexBar");
    auto *entries = new QHBoxLayout(indexBar);
    entries->setContentsMargins(6, 0, 10, 0);
    const char *indexes[][4] = {{"上证", "3021.35", "+0.52%", "4012亿"},
                                {"深成", "9512.08", "-0.31%", "5230亿"},
                                {"创业", "1843.77", "+1.08%", "2105亿"}};
    for (const auto &entry : indexes) {
        auto *name = new QLabel(QString::fromUtf8(entry[0]));
        name->setObjectName("statusIndexName");
        auto *price = new QPushButton(QString::fromUtf8(entry[1]));
        price->setObjectName("indexBtn");
        price->setFlat(true);
        auto *pct = new QLabel(QString::fromUtf8(entry[2]));
        pct->setObjectName("statusIndexPct");
        auto *amount = new QLabel(QString::fromUtf8(entry[3]));
        amount->setObjectName("statusIndexAmount");
        // The casts give the list a single element type; a braced list of QLabel and QPushButton
        // pointers could not be deduced.
        for (QWidget *part : {static_cast<QWidget *>(name), static_cast<QWidget *>(price),
                              static_cast<QWidget *>(pct), static_cast<QWidget *>(amount)})
            entries->addWidget(part);
        entries->addSpacing(8);
    }
    entries->addStretch(1);
    bar->addWidget(indexBar, 1);
    for (const char *text : {"当前数据：2024-01-05", "已连接"}) {
        auto *label = new QLabel(QString::fromUtf8(text));
        label->setObjectName("downstate");
        bar->addPermanentWidget(label);
    }
    // Run last, when the bar has all its children and they carry their object names.
    applyStatusBarPalette(bar);
    applyIndexBarStyle(w);
    w->resize(1180, 540);
    return s;
}

// QToolTip gives no access to its widget, so the top-level windows are searched for Qt's internal
// class by name. The result is null while no tip is showing, which lets the caller poll it.
QWidget *visibleToolTip()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QTipLabel"))
            return w;
    }
    return nullptr;
}

// The widget must be a descendant of window, and the image a grab of that same window. The mapped
// point is used as an image pixel directly, which holds when one image pixel stands for one widget
// unit.
QColor pixelAt(const QImage &image, QWidget *window, QWidget *widget, QPoint local)
{
    return image.pixelColor(widget->mapTo(window, local));
}

// Shared data rows for tests that need nothing but the skin number.
void everySkin()
{
    QTest::addColumn<int>("skin");
    QTest::newRow("light") << 0;
    QTest::newRow("dark") << 1;
    QTest::newRow("gray") << 2;
}

} // namespace

class SkinLookTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initSkinStyleSheets(); }
    // Qt Test runs this after each data row, also after a failed one, so a failed comparison does
    // not carry its skin or tool tip into the next row.
    void cleanup()
    {
        QToolTip::hideText();
        qApp->setStyleSheet(QString());
        applySkinColors(1);
    }

        // The values in each row must follow the order and types of the columns. The name is also
        // used for the picture's file name.
        void keyColours_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("central");
        QTest::addColumn<QColor>("topBar");
        QTest::addColumn<QColor>("tabSelected");
        QTest::addColumn<QColor>("header");
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("alternate");
        QTest::addColumn<QColor>("selection");
        QTest::addColumn<QColor>("tip");
        QTest::addColumn<QColor>("tipBorder");
        QTest::addColumn<QColor>("statusBar");
        // The light sheet leaves the alternate rows to the platform (invalid: the palette's).
        QTest::newRow("light") << 0 << "light" << QColor("#f9f9f9") << QColor("#f9f9f9") << QColor("#f23645")
                               << QColor("#ffffff") << QColor("#ffffff") << QColor()
                               << QColor("#3ea6ff") << QColor("#ffffff") << QColor("#d0d0d0")
                               << QColor("#f9f9f9");
        QTest::newRow("dark") << 1 << "dark" << QColor("#000000") << QColor("#400000") << QColor("#f23645")
                              << QColor("#400000") << QColor("#000000") << QColor("#101010") << QColor("#ffff00")
                              << QColor("#600000") << QColor("#ffffff") << QColor("#f0f0f0");
        QTest::newRow("gray") << 2 << "gray" << QColor("#151515") << QColor("#202020") << QColor("#b00000")
                              << QColor("#2a2a2a") << QColor("#1e1e1e") << QColor("#252526") << QColor("#3ea6ff")
                              << QColor("#2D2D30") << QColor("#3C3C3C") << QColor("#202020");
    }
    void keyColours()
    {
        QFETCH(int, skin);
        QFETCH(QString, name);
        QFETCH(QColor, central);
        QFETCH(QColor, topBar);
        QFETCH(QColor, tabSelected);
        QFETCH(QColor, header);
        QFETCH(QColor, base);
        QFETCH(QColor, alternate);
        QFETCH(QColor, selection);
        QFETCH(QColor, tip);
        QFETCH(QColor, tipBorder);
        QFETCH(QColor, statusBar);

        // Has to come before buildWindow, which reads the colour table while it fills the stock
        // table.
        applySkinColors(skin);
        QString sheet;
        QVERIFY(readStyleSheet(skinStyleSheetPath(skin), &sheet));
        qApp->setStyleSheet(sheet);
        SkinWindow s = buildWindow();
        QMainWindow *w = s.window.get();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Selects the row that the third background probe reads. The edit then gets the focus with
        // its first four characters, 宁德时代, selected, so the picture shows a text selection too.
        s.table->selectRow(2);
        s.edit->setFocus();
        s.edit->setSelection(0, 4);

        const QRect nameCell = s.table->visualRect(s.model->index(0, 1));
        QToolTip::showText(s.table->viewport()->mapToGlobal(nameCell.bottomLeft() + QPoint(60, 250)),
                           "涨停原因：固态电池 + 储能订单\n封单 12.6 亿", s.table);
        // The tip may not be up at once, so this keeps processing events until it is found or the
        // time limit fails the test. Only then is its pointer fetched.
        QTRY_VERIFY(visibleToolTip());
        QWidget *tipWidget = visibleToolTip();
        const QImage tipImage = tipWidget->grab().toImage();

        QImage shot = w->grab().toImage();
        {
            // The tool tip is a window of its own: draw it where it shows.
            QPainter p(&shot);
            // The tip's position is in screen coordinates and has to be turned into window
            // coordinates before drawing.
            p.drawImage(w->mapFromGlobal(tipWidget->pos()), tipImage);
        }
        const QString dir = qEnvironmentVariable("KELVANE_SKIN_SHOTS");
        if (!dir.isEmpty())
            QVERIFY(shot.save(QDir(dir).filePath("skin_" + name + ".png")));

        // A fresh grab without the tip painted in, so the tip cannot cover any of the points
        // probed below.
        const QImage image = w->grab().toImage();
        QCOMPARE(pixelAt(image, w, s.central, {2, 2}), central);
        QCOMPARE(pixelAt(image, w, s.topBar, {s.topBar->width() / 2, 3}), topBar);
        QTabBar *tabBar = s.tabs->tabBar();
        // A point close to the left edge of the tab, inside its frame and away from the centred
        // text.
        QCOMPARE(pixelAt(image, w, tabBar, tabBar->tabRect(0).topLeft() + QPoint(3, 5)), tabSelected);
        QHeaderView *head = s.table->horizontalHeader();
        QCOMPARE(pixelAt(image, w, head->viewport(), {head->sectionViewportPosition(2) + 3, 3}), header);
        QWidget *viewport = s.table->viewport();
        // An invalid colour marks a skin whose sheet does not set this one, so the expected value
        // is taken from the table's own palette. QFETCH made a local copy, which can be
        // overwritten.
        if (!alternate.isValid())
            alternate = s.table->palette().color(QPalette::AlternateBase);
        // Rows 0, 1 and 2 stand for the normal, alternate and selected background. Column 3 is
        // right-aligned and holds two digits, so the top left corner of its cells is free of text.
        for (const auto &probe : {qMakePair(0, base), qMakePair(1, alternate), qMakePair(2, selection)}) {
            const QRect cell = s.table->visualRect(s.model->index(probe.first, 3));
            QCOMPARE(pixelAt(image, w, viewport, cell.topLeft() + QPoint(2, 2)), probe.second);
        }
        // The tip is probed in its own image: (3, 3) lies inside the border, while column 0 at
        // half height lies on the left border itself.
        QCOMPARE(tipImage.pixelColor(3, 3), tip);
        QCOMPARE(tipImage.pixelColor(0, tipImage.height() / 2), tipBorder);
        QCOMPARE(pixelAt(image, w, w->statusBar(), {w->statusBar()->width() / 2, w->statusBar()->height() - 3}),
                 statusBar);
    }

    // A message box shows its whole text in every skin: a one-line text
    // longer than the box's smallest width widens the box, a longer one
    // wraps.
    void promptsReadWhole_data() { everySkin(); }

    // Opens eight boxes in each skin, four texts with two icons, and measures the labels Qt lays
    // out in them. The boxes are shown with show() instead of exec(), so the test is not blocked
    // waiting for an answer.
    void promptsReadWhole()
    {
        QFETCH(int, skin);
        QVERIFY(TestSupport::useSkin(skin));
        const QStringList texts{QStringLiteral("请先在配置页的联动设置中填写局域网联动服务器IP。"),
                                QStringLiteral("该股票没有历史数据，可能是停牌或新股。"), QStringLiteral("初始化成功"),
                                QStringLiteral("涨停榜属性数据在盘后18:30点更新，请在18:30之后再更新模型，"
                                               "否则当日的梯队与情绪数据可能不完整，需要重新更新一次。")};
        for (const QString &text : texts) {
            for (QMessageBox::Icon icon : {QMessageBox::Information, QMessageBox::Warning}) {
                QMessageBox box(icon, QStringLiteral("提示"), text, QMessageBox::Ok);
                box.show();
                QVERIFY(QTest::qWaitForWindowExposed(&box));
                QStringList faults = TextFit::cutTexts(&box);
                // Both the icon and the text are QLabel children of the box, so each label goes
                // through both checks. A 32 pixel picture may have a label up to 56 wide before it
                // counts as a fault.
                for (QLabel *label : box.findChildren<QLabel *>()) {
                    // The box sizes itself from its labels' least widths: an
                    // icon given far more room than its picture pushes the
                    // text aside, and the text is cut on a wide screen.
                    if (label->pixmap() && !label->pixmap()->isNull()
                        && label->width() > label->pixmap()->width() + 24)
                        faults << QStringLiteral("the icon is given %1 px for a picture %2 wide")
                                      .arg(label->width())
                                      .arg(label->pixmap()->width());
                    // A wrapped text must have the height of all its lines.
                    if (label->text() != text || !label->wordWrap())
                        continue;
                    // Asks how high the text would be at the width the label really has. One pixel
                    // of shortfall is tolerated: a need of 40 passes with 39 and fails with 38.
                    const int need = label->heightForWidth(label->contentsRect().width());
                    if (need > label->contentsRect().height() + 1)
                        faults << QStringLiteral("wrapped text needs %1 high, has %2")
                                      .arg(need)
                                      .arg(label->contentsRect().height());
                }
                for (const QString &f : qAsConst(faults))
                    qWarning().noquote() << f;
                // Fails at the first box with a fault and names its text; the details have been
                // printed just before.
                QVERIFY2(faults.isEmpty(), qPrintable(text));
            }
        }
    }

};
KELVANE_TEST(SkinLookTest)

#include "tst_skinlook.moc"

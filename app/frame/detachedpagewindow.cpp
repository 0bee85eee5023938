/*
 * Runs a top-level window around one borrowed page and supplies what a system title bar would:
 * dragging, maximising, pinning and closing. The constructor builds the frame first, because the
 * signal wiring and the skin need its widgets, and installs the application-wide key filter last.
 * setPage and takePage move the page in and out by reparenting it. The mouse handlers share the
 * state that mousePressEvent records, and eventFilter opens the key wizard unless keyInputGuarded
 * leaves the key to the focus widget. Colours follow the global skinIndex and are worked out again
 * only when applySkin is called.
 */
#include "detachedpagewindow.h"

#include "custompage.h"
#include "globals.h"
#include "histroypage.h"
#include "sizerules.h"
#include "chartpagestyle.h"
#include "topbar.h"

#include "keywizard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>

bool keyInputGuarded(const QWidget *wizard)
{
    QWidget *modal = QApplication::activeModalWidget();
    // With a null wizard, as before the first use, any active modal widget counts as a guard.
    if (modal && modal != wizard)
        return true;
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // A combo box is listed because it selects entries by typed letters.
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus)
        || qobject_cast<QAbstractSpinBox *>(focus) || qobject_cast<QComboBox *>(focus))
        return true;
    // Covers buttons and other plain widgets in a dialog that is not modal, which the first test
    // lets through.
    if (qobject_cast<QDialog *>(focus->window()))
        return true;
    // The walk starts at the focus widget itself, so the wizard having the focus counts as well as
    // one of its children.
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (wizard && w == wizard)
            return true;
    }
    return false;
}

namespace {

bool isWizardCharacter(const QString &text)
{
    // Arrow and modifier keys carry no text, so they end here.
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('.');
}

} // namespace

DetachedPageWindow::DetachedPageWindow(const QString &key, const QString &title, QWidget *parent)
    : QMainWindow(parent)
    , pageKey(key)
    , titleText(title)
{
    // WA_OpaquePaintEvent tells Qt not to clear the background before painting. In return
    // paintEvent has to cover the whole rectangle, or old pixels would stay visible.
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setFocusPolicy(Qt::StrongFocus);
    buildUi();
    if (topBar) {
        connect(topBar, &TopBar::minimizeClicked, this, &QWidget::showMinimized);
        connect(topBar, &TopBar::maximizeClicked, this, [this] { toggleMaximized(); });
        connect(topBar, &TopBar::closeClicked, this, &QWidget::close);
    }
    if (pinButton) {
        connect(pinButton, &QPushButton::toggled, this, [this](bool checked) {
            // Changing the flags hides the window.
            setWindowFlag(Qt::WindowStaysOnTopHint, checked);
            show();
            raise();
            activateWindow();
            updatePinIcon();
        });
    }
    applySkin();
    // Installed after the main window's filter: this one sees keys first.
    if (qApp)
        qApp->installEventFilter(this);
}

// The filter goes first, so no key press can reach a half-destroyed window. A page still hosted is
// a descendant of this window and is deleted with it; takePage must be called beforehand to keep
// it.
DetachedPageWindow::~DetachedPageWindow()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void DetachedPageWindow::buildUi()
{
    const SecondaryWindowFrame frame =
        buildSecondaryWindowFrame(this, titleText, pinIconSide(), QStringLiteral("pageHost"));
    resize(1280, 800);
    sizeGrip = frame.grip;
    topBar = frame.titleStrip;
    pinButton = frame.pin;
    pageHost = frame.content;
    // setPage and takePage use pageHost->layout() without testing it, so this layout has to exist
    // before a page arrives.
    auto *hostLayout = new QVBoxLayout(pageHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
}

// A scale below 1 counts as 1: 0.8 gives 14 pixels, 1.5 gives 21.
int DetachedPageWindow::pinIconSide() const
{
    return std::max(10, int(14 * std::max(1.0, uiScaleFactor)));
}

// ---------------------------------------------------------------------------
// The page

void DetachedPageWindow::setPage(QWidget *page)
{
    // Setting the same page twice must stop here, since a second connect below would open the
    // wizard twice for one key.
    if (!pageHost || page == hostedPage)
        return;
    // The earlier page is left without a parent, so its creator must still hold a pointer to it.
    if (hostedPage) {
        hostedPage->setParent(nullptr);
        hostedPage->hide();
    }
    hostedPage = page;
    // A null page is allowed and just leaves the window empty.
    if (!page)
        return;
    // Reparenting hides a widget, hence the explicit show() after it joins the layout.
    page->setParent(pageHost);
    pageHost->layout()->addWidget(page);
    page->show();
    page->setFocus(Qt::OtherFocusReason);
    if (auto *nav = qobject_cast<CustomPage *>(page)) {
        // The connection outlives changes of activation, so the test inside keeps the wizard from
        // opening while another window is in use.
        connect(nav, &CustomPage::navKeyInput, this, [this](const QString &text) {
            if (isActiveWindow())
                openKeyWizard(text);
        });
    }
}

QWidget *DetachedPageWindow::takePage()
{
    if (!hostedPage)
        return nullptr;
    QWidget *page = hostedPage;
    // Without this, typing on the page in its next home would still be reported to this window.
    if (auto *nav = qobject_cast<CustomPage *>(page))
        disconnect(nav, &CustomPage::navKeyInput, this, nullptr);
    pageHost->layout()->removeWidget(page);
    // From here on the caller owns the page; this window no longer deletes it.
    page->setParent(nullptr);
    page->hide();
    hostedPage = nullptr;
    return page;
}

// ---------------------------------------------------------------------------
// Skin and pin

void DetachedPageWindow::applySkin()
{
    // Any index other than 0 and 2 gets black.
    backgroundColor = QColor(skinIndex == 0 ? "#ffffff" : skinIndex == 2 ? "#151515" : "#000000");
    const QString name = backgroundColor.name();
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::Window, backgroundColor);
    setPalette(pal);
    // The selectors name a class and two object names rather than a bare QWidget, so the rule does
    // not spread to every widget of the page.
    setStyleSheet(QStringLiteral("QMainWindow{background:%1;}QWidget#centralContainer{background:%1;}"
                                 "QWidget#pageHost{background:%1;}")
                      .arg(name));
    for (QWidget *w : {centralWidget(), pageHost}) {
        if (!w)
            continue;
        QPalette p = w->palette();
        p.setBrush(QPalette::Window, backgroundColor);
        w->setPalette(p);
        w->setAutoFillBackground(true);
        w->update();
    }
    if (topBar) {
        topBar->applyIconTheme(skinIndex != 0);
        topBar->setMaximizedState(isMaximized());
    }
    // The divider is looked up by object name, and a frame without one is simply skipped.
    if (auto *divider = findChild<QFrame *>(QStringLiteral("topBarDivider"))) {
        divider->setStyleSheet(QStringLiteral("background:%1;border:none;")
                                   .arg(skinIndex == 0 ? "#c8c8c8" : skinIndex == 2 ? "#4a4a4a" : "#600000"));
    }
    updatePinIcon();
    update();
}

void DetachedPageWindow::updatePinIcon()
{
    if (!pinButton)
        return;
    const QSize size(pinIconSide(), pinIconSide());
    pinButton->setIcon(makePinIcon(size, skinIndex));
    pinButton->setIconSize(size);
}

void DetachedPageWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    QPainter p(this);
    // Source mode replaces the pixels, alpha included, instead of blending. The fill comes after
    // the base class, so it also covers whatever that painted.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), backgroundColor);
}

// ---------------------------------------------------------------------------
// Frame

void DetachedPageWindow::toggleMaximized()
{
    if (isMaximized()) {
        showNormal();
    } else {
        // Only the minimised bit is cleared; a window that is both minimised and maximised would
        // stay out of sight.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        show();
        raise();
        activateWindow();
    }
    // The window system may apply the new state later, in which case changeEvent repeats these two
    // steps.
    if (topBar)
        topBar->setMaximizedState(isMaximized());
    placeSizeGrip();
}

void DetachedPageWindow::changeEvent(QEvent *event)
{
    // Also catches state changes that do not come through toggleMaximized, such as a system
    // shortcut.
    if (event->type() == QEvent::WindowStateChange) {
        if (topBar)
            topBar->setMaximizedState(isMaximized());
        placeSizeGrip();
    }
    QMainWindow::changeEvent(event);
}

void DetachedPageWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeSizeGrip();
}

void DetachedPageWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    placeSizeGrip();
}

// The grip is placed by hand, so every change of size or state has to end here. With a hint width
// of 16, a 1280 x 800 window puts it at (1264, 784). raise() keeps the page from covering it.
void DetachedPageWindow::placeSizeGrip()
{
    if (!sizeGrip)
        return;
    if (isMaximized()) {
        sizeGrip->hide();
        return;
    }
    sizeGrip->show();
    const int w = sizeGrip->sizeHint().width();
    sizeGrip->setGeometry(width() - w, height() - w, w, w);
    sizeGrip->raise();
}

void DetachedPageWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (isMaximized()) {
            restoreOnDrag = true;
            const QRect frame = frameGeometry();
            // The x position is kept as a share because the restored window has another width; y
            // stays in pixels, measured from the top.
            pressXRatio = SizeRules::clampedPressXRatio(event->pos().x(), frame.width());
            pressY = SizeRules::clampedPressY(event->pos().y(), frame.height());
        } else {
            restoreOnDrag = false;
        }
        // The press only arms a drag. It starts once the cursor has travelled the platform's drag
        // distance, so a slightly shaky click does not move the window.
        frameDragPending = true;
        frameDragging = false;
        pressPos = event->pos();
        pressGlobalPos = event->globalPos();
        dragOffset = event->globalPos() - frameGeometry().topLeft();
    }
    QMainWindow::mousePressEvent(event);
}

void DetachedPageWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        if (frameDragPending && !frameDragging
            && (event->globalPos() - pressGlobalPos).manhattanLength() >= QApplication::startDragDistance())
            frameDragging = true;
        if (frameDragging) {
            // The first real movement of a maximised window restores it under the cursor.
            if (restoreOnDrag && isMaximized()) {
                QRect r = normalGeometry();
                // A window that was never shown at normal size may have no normal geometry to
                // return to.
                if (!r.isValid() || r.isEmpty()) {
                    QScreen *s = screen();
                    r = SizeRules::detachedFallbackGeometry(size(), s ? s->availableGeometry() : QRect());
                }
                // The share applies to the width the window will really get, which is never below
                // its minimum. Pressed at 960 of 1920 the share is 0.5, so with a restored width
                // of 1000 and the cursor at 960 the left edge lands at 460.
                const int x = event->globalPos().x() - qRound(std::max(minimumWidth(), r.width()) * pressXRatio);
                const int y = event->globalPos().y() - pressY;
                showNormal();
                setGeometry(QRect(QPoint(x, y), r.size()));
                // The old offset was measured in the maximised frame and would make the window
                // jump on the move() below.
                dragOffset = event->globalPos() - frameGeometry().topLeft();
                restoreOnDrag = false;
            }
            move(event->globalPos() - dragOffset);
        }
    }
    QMainWindow::mouseMoveEvent(event);
}

// restoreOnDrag may stay set, since the next left press assigns it again before a drag can start.
void DetachedPageWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        frameDragPending = false;
        frameDragging = false;
    }
    QMainWindow::mouseReleaseEvent(event);
}

void DetachedPageWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The base class is skipped on purpose: QWidget's double-click handler calls
        // mousePressEvent, which would arm a drag.
        toggleMaximized();
        event->accept();
        return;
    }
    QMainWindow::mouseDoubleClickEvent(event);
}

void DetachedPageWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class handles the event, so a directly connected receiver can still
    // call takePage here.
    emit restoreRequested(pageKey);
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Keys and the key wizard

bool DetachedPageWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, the filter sees events of all its windows, so the cheap tests
    // come first.
    if (event->type() != QEvent::KeyPress || !isVisible())
        return QMainWindow::eventFilter(watched, event);
    QWidget *wizardWidget = keyWizard;
    const bool wizardVisible = wizardWidget && wizardWidget->isVisible();
    // When the wizard holds the activation this window is inactive, yet Escape must still close
    // the wizard.
    if (!isActiveWindow() && !wizardVisible)
        return QMainWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        // Escape is swallowed only when it closed the wizard; otherwise it goes on to its
        // receiver.
        if (wizardVisible) {
            wizardWidget->hide();
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // The keypad modifier is accepted so that digits from the number pad work. A letter typed with
    // Shift is not taken, while a capital from Caps Lock is.
    const Qt::KeyboardModifiers mods = key->modifiers();
    // Typing into a text field of the page types; a modal box keeps its keys.
    if (!wizardVisible && (mods == Qt::NoModifier || mods == Qt::KeypadModifier) && isWizardCharacter(key->text())
        && !keyInputGuarded(wizardWidget)) {
        // The key is consumed, so its character has to be handed over or the first letter would be
        // lost.
        openKeyWizard(key->text());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void DetachedPageWindow::openKeyWizard(const QString &text)
{
    // Created on first use and then only hidden, so the connection is made once.
    if (!keyWizard) {
        keyWizard = new KeyWizard(this);
        connect(keyWizard, &KeyWizard::showSearch, this,
                [this](const QString &type, const QString &code, const QString &name, const QString &market) {
                    // hostedPage is read when the search fires, not when connected, so the result
                    // goes to the page shown at that time.
                    if (auto *room = qobject_cast<HistroyPage *>(hostedPage))
                        room->onKeyWizardSearch(type, code, name, market);
                    else if (auto *nav = qobject_cast<CustomPage *>(hostedPage))
                        nav->onKeyWizardSearch(type, code, name, market);
                    keyWizard->hide();
                });
    }
    const QPoint anchor = pageHost ? pageHost->mapToGlobal(pageHost->rect().bottomRight())
                                   : mapToGlobal(rect().bottomRight());
    // Shown before it is moved, so that size() reflects the laid-out box.
    keyWizard->show();
    keyWizard->move(SizeRules::insideBottomRight(anchor, keyWizard->size(), 12));
    keyWizard->raise();
    keyWizard->activateWindow();
    keyWizard->lineEdit()->setFocus(Qt::OtherFocusReason);
    keyWizard->lineEdit()->setText(text);
    // The cursor goes to the end with nothing selected, so the next key appends instead of
    // replacing the first.
    keyWizard->lineEdit()->end(false);
}

#pragma once

// A page of the main window (the navigation page "nav" or the training room
// "stone") in a frameless window of its own. The top bar is its title bar,
// without page and settings buttons and with a pin (stay on top) button; it
// keeps its own key wizard for typing over the page. Closing it, by its
// button, by the system or because the main window closes, emits
// restoreRequested: the main window then takes the page back into its tabs
// and deletes this window later.
//
// GUI thread only.

#include <QColor>
#include <QMainWindow>
#include <QPoint>
#include <QString>

class KeyWizard;
class QPushButton;
class QSizeGrip;
class TopBar;

// True when a typed key belongs to the widget that has the focus rather than
// to a key wizard: an active modal widget other than wizard, or a focus
// widget that edits text or numbers, sits in a dialog, or in the wizard.
bool keyInputGuarded(const QWidget *wizard);

class DetachedPageWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit DetachedPageWindow(const QString &pageKey, const QString &title, QWidget *parent = nullptr);
    ~DetachedPageWindow() override;

    // Puts page into the window (an earlier page is unparented and hidden).
    void setPage(QWidget *page);
    // Takes the page out again: unparented and hidden; null without one.
    QWidget *takePage();
    // Colours of the current skin (skinIndex).
    void applySkin();
    // Opens the window's own key wizard with text, 12 pixels inside the
    // bottom-right corner of the page area.
    void openKeyWizard(const QString &text);
    void updatePinIcon();
    void placeSizeGrip();

    QString key() const { return pageKey; }
    QWidget *page() const { return hostedPage; }
    TopBar *titleBar() const { return topBar; }
    QWidget *pageArea() const { return pageHost; }
    QPushButton *pin() const { return pinButton; }
    KeyWizard *wizard() const { return keyWizard; }
    QColor background() const { return backgroundColor; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void restoreRequested(const QString &pageKey);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    void toggleMaximized();
    int pinIconSide() const;

    QString pageKey;
    QString titleText;
    TopBar *topBar = nullptr;
    QWidget *pageHost = nullptr;
    QWidget *hostedPage = nullptr;
    QSizeGrip *sizeGrip = nullptr;
    QPushButton *pinButton = nullptr;
    KeyWizard *keyWizard = nullptr;
    QColor backgroundColor;
    bool frameDragPending = false;
    bool frameDragging = false;
    QPoint dragOffset;
    QPoint pressPos;
    QPoint pressGlobalPos;
    double pressXRatio = 0.5;
    int pressY = 0;
    bool restoreOnDrag = false;
};

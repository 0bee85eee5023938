// The main window's key wizard: opened by what is typed over a chart page,
// its choice handed back to the page that opened it. Until the window's own
// key routing is built, this covers the market page's embedded chart and
// Escape.

#include "mainwindow.h"

#include "keywizard.h"
#include "marketpage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// Escape hides a shown wizard from anywhere in the program.
class KeyWizardEscapeFilter : public QObject
{
public:
    explicit KeyWizardEscapeFilter(KeyWizard *wizard) : QObject(wizard), wizard(wizard) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && wizard->isVisible()) {
            wizard->hide();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    KeyWizard *wizard;
};

} // namespace

void MainWindow::buildKeyWizard()
{
    keyWizard = new KeyWizard(this);
    keyWizard->setObjectName(QStringLiteral("keyWizard"));
    keyWizard->hide();
    qApp->installEventFilter(new KeyWizardEscapeFilter(keyWizard));
    // Its choice and the pages' key input are wired with the window
    // (connectWindowAndPages).
}

bool MainWindow::openKeyWizard(const QString &text, int target)
{
    if (!keyWizard || text.isEmpty())
        return false;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != keyWizard)
        return false;
    keyWizardTarget = target;
    keyWizard->reloadStockEntries();
    keyWizard->show();
    keyWizard->raise();
    keyWizard->activateWindow();
    // Bottom-right corner 10 pixels inside the window's.
    const QPoint corner = mapToGlobal(rect().bottomRight());
    keyWizard->move(corner - QPoint(keyWizard->width(), keyWizard->height()) - QPoint(10, 10));
    QLineEdit *edit = keyWizard->lineEdit();
    edit->setFocus(Qt::OtherFocusReason);
    edit->setText(text);
    edit->setCursorPosition(edit->text().size());
    return true;
}

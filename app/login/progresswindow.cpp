#include "progresswindow.h"

#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Deletes the window it guards when its owner goes.
class WindowGuard : public QObject
{
public:
    WindowGuard(QObject *owner, QWidget *window)
        : QObject(owner)
        , window(window)
    {
    }
    ~WindowGuard() override { delete window; }

private:
    QWidget *window;
};

} // namespace

ProgressWindow::ProgressWindow()
    : QWidget(nullptr)
{
    setObjectName(QStringLiteral("progressWindow"));
    progressBar = new QProgressBar(this);
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("progressLabel"));
    // It names the stock being stored, as the data gives it: text, never markup.
    textLabel->setTextFormat(Qt::PlainText);
    // Dark text: the window keeps its light background under every skin.
    textLabel->setStyleSheet(QStringLiteral("color: #3A3A3A;"));
    textLabel->setWordWrap(true);
    button = new QPushButton(QStringLiteral("Close"), this);
    connect(button, &QPushButton::clicked, this, [this] {
        emit closeClicked();
        close();
    });
}

ProgressWindow *ProgressWindow::createOwnedBy(QObject *owner)
{
    auto *window = new ProgressWindow;
    new WindowGuard(owner, window);
    return window;
}

void ProgressWindow::open(const QString &title)
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(400, 200);
    button->setFixedSize(60, 25);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);

    // A fresh layout each time, as the window is reused by every workflow.
    delete layout();
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(20, 40, 20, 40);
    box->addWidget(progressBar);
    box->addWidget(textLabel);
    box->addStretch(1);
    box->addWidget(button, 0, Qt::AlignRight | Qt::AlignBottom);
    show();
}

void ProgressWindow::setProgress(int percent, const QString &text)
{
    textLabel->setText(text + QStringLiteral(" 进度：") + QString::number(percent) + QLatin1Char('%'));
    progressBar->setValue(percent);
}

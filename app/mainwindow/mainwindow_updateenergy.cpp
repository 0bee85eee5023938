// The energy-flow rebuild: started from the settings page, run on a thread
// of its own (energyrebuild.h), polled into the progress window every 120 ms
// and reported when the thread ends. GUI thread.

#include "mainwindow.h"

#include "energyrebuild.h"
#include "histroypage.h"
#include "netcomm.h"
#include "progresswindow.h"
#include "prompts.h"
#include "stocksqlmng.h"

#include <QLabel>
#include <QTimer>

namespace {

const int energyPollMs = 120;

} // namespace

void MainWindow::rebuildEnergyFlow()
{
    if (!trainingPage)
        return;
    // Two rebuilds would fight over one table and one progress window.
    if (energyThread) {
        progressWindow->show();
        progressWindow->raise();
        return;
    }
    if (refuseWhileUpdating())
        return;
    progressLabel->setText(QStringLiteral("正在重建能量流转..."));
    processbox(QStringLiteral("更新能量流转"));
    energyThread = new EnergyRebuildThread(stockDb.driverName(), stockDb.databaseName(), webApiBaseUrl, this);
    energyTimer = new QTimer(this);
    energyTimer->setInterval(energyPollMs);
    // The thread is the context: the Close button stops asking once it is gone.
    connect(progressWindow, &ProgressWindow::closeClicked, energyThread, &EnergyRebuildThread::requestCancel,
            Qt::DirectConnection);
    connect(energyTimer, &QTimer::timeout, this, &MainWindow::pollEnergyRebuild);
    connect(energyThread, &QThread::finished, this, &MainWindow::finishEnergyRebuild);
    energyTimer->start();
    energyThread->start(QThread::InheritPriority);
}

void MainWindow::pollEnergyRebuild()
{
    if (!energyThread)
        return;
    int percent = 0;
    QString text;
    if (energyRebuildProgress(energyThread->state(), energyThread->totalDays(), energyThread->currentDay(), &percent,
                              &text))
        setProgress(percent, text);
}

void MainWindow::finishEnergyRebuild()
{
    if (!energyThread)
        return;
    energyTimer->stop();
    delete energyTimer;
    energyTimer = nullptr;
    const int state = energyThread->state();
    const int rows = energyThread->insertedRows();
    const bool breadthFailed = energyThread->breadthFailed();
    const QString message = energyThread->message();
    energyThread->wait();
    delete energyThread;
    energyThread = nullptr;
    progressWindow->close();

    Prompts &prompts = Prompts::instance();
    if (state == EnergyRebuildThread::Cancelled) {
        prompts.information(this, QStringLiteral("提示"), QStringLiteral("已取消更新"));
        return;
    }
    if (state == EnergyRebuildThread::Failed) {
        prompts.warning(this, QStringLiteral("提示"), message.isEmpty() ? QStringLiteral("更新失败") : message);
        return;
    }
    trainingPage->reloadEnergyList();
    if (breadthFailed) {
        // The day rows are new, the breadth counts the ones stored before.
        prompts.warning(this, QStringLiteral("提示"),
                        QStringLiteral("能量流转涨停统计已更新：%1天\n涨跌家数更新失败（市场数据未取到），已保留原有涨跌家数。")
                            .arg(rows));
        return;
    }
    prompts.information(this, QStringLiteral("提示"), QStringLiteral("能量流转已重建：%1天").arg(rows));
}

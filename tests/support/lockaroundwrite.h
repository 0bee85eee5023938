#pragma once

// Another program holds a SQLite file's exclusive lock, from a thread of
// its own, while the calling thread writes: the write waits for the file,
// and what `during` does (another thread's work, a worker's pass) happens
// inside that wait. The lock goes once `during` returned, well within the
// calling thread's busy time, so the write then goes through.
//
//   LockAroundWrite lock(path, StockSqlMng::database(), pass, 100);
//   lock.writeStarts();   // `during` runs 100 ms from here
//   ...the write...
//   lock.finish();        // the lock's thread is done

#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>

#include <functional>
#include <memory>

class LockAroundWrite
{
public:
    // Returns once the lock is held (locked() false: it could not be
    // taken). own, the writer's connection, waits up to ten seconds for it
    // meanwhile, and gets its own busy time back in finish().
    LockAroundWrite(const QString &path, QSqlDatabase own, std::function<void()> during, int delayMs)
        : own(own)
    {
        QSqlQuery q(own);
        if (q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next())
            ownBusyMs = q.value(0).toInt();
        q.exec(QStringLiteral("PRAGMA busy_timeout = 10000"));
        thread.reset(QThread::create([this, path, during = std::move(during), delayMs] {
            const QString name = QStringLiteral("lock_around_write");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
                lockTaken.release();
                if (held) {
                    go.acquire();
                    if (!abandoned) {
                        QThread::msleep(static_cast<unsigned long>(delayMs));
                        during();
                    }
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }));
        thread->start();
        lockTaken.acquire();
    }
    ~LockAroundWrite() { finish(); }
    LockAroundWrite(const LockAroundWrite &) = delete;
    LockAroundWrite &operator=(const LockAroundWrite &) = delete;

    bool locked() const { return held; }
    // The write starts now: `during` runs after the delay, then the lock goes.
    void writeStarts()
    {
        started = true;
        go.release();
    }
    // Waits until the lock is gone.
    void finish()
    {
        if (finished)
            return;
        finished = true;
        if (!started) {
            // No write came: the lock goes without `during`.
            abandoned = true;
            go.release();
        }
        thread->wait();
        QSqlQuery(own).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ownBusyMs));
    }

private:
    QSqlDatabase own;
    int ownBusyMs = 5000;
    std::unique_ptr<QThread> thread;
    QSemaphore lockTaken;
    QSemaphore go;
    bool held = false; // written before lockTaken is released
    bool started = false;
    bool finished = false;
    bool abandoned = false; // written before go is released
};

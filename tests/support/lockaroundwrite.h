#pragma once

// Another program holds a SQLite file's exclusive lock, from a thread of
// its own, while the calling thread writes: the write waits for the file,
// and what `during` does (another thread's work, a worker's pass) happens
// while it waits. Then either the lock goes and the write goes through
// (WriteThrough), or the lock outlasts the writer's wait and the write is
// refused (WriteRefused: `during` is over before the write tries the file,
// and the lock goes only in finish()).
//
//   LockAroundWrite lock(path, StockSqlMng::database(), pass);
//   lock.writeStarts();   // from the writer, as its write begins: `during` runs now
//   ...the write...
//   lock.finish();        // the lock is gone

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
    enum Outcome { WriteThrough, WriteRefused };

    // Returns once the lock is held (locked() false: it could not be
    // taken). own, the writer's connection, waits for it ten seconds, or
    // 20 ms where the write is to be refused, and gets its own wait back in
    // finish().
    LockAroundWrite(const QString &path, QSqlDatabase own, std::function<void()> during,
                    Outcome outcome = WriteThrough)
        : own(own), outcome(outcome)
    {
        QSqlQuery q(own);
        if (q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next())
            ownBusyMs = q.value(0).toInt();
        q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(outcome == WriteRefused ? 20 : 10000));
        const bool outlast = outcome == WriteRefused;
        thread.reset(QThread::create([this, path, during = std::move(during), outlast] {
            const QString name = QStringLiteral("lock_around_write");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
                lockTaken.release();
                if (held) {
                    go.acquire();
                    if (!abandoned)
                        during();
                    duringDone.release();
                    if (outlast)
                        writeDone.acquire();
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
    // The write starts now: `during` runs, then the lock goes. Once only.
    // A write to be refused gives up after its short wait whether or not
    // `during` has run, so this returns only once it has.
    void writeStarts()
    {
        if (started)
            return;
        started = true;
        go.release();
        if (outcome == WriteRefused)
            duringDone.acquire();
    }
    // The write is over: the lock goes, and this waits until it has.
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
        writeDone.release();
        thread->wait();
        QSqlQuery(own).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ownBusyMs));
    }

private:
    QSqlDatabase own;
    Outcome outcome;
    int ownBusyMs = 5000;
    std::unique_ptr<QThread> thread;
    QSemaphore lockTaken;
    QSemaphore go;
    QSemaphore writeDone;
    QSemaphore duringDone;
    bool held = false; // written before lockTaken is released
    bool started = false;
    bool finished = false;
    bool abandoned = false; // written before go is released
};

#pragma once

// One signal for "a pool file changed": every write of a pool file is
// announced here, and every open view of that pool (the bottom panel's
// column, the side pop-up) reads the file again, so that two views of one
// pool never write a stale copy over each other.
//
// GUI thread only.

#include <QObject>
#include <QString>

class PoolFileNotifier : public QObject
{
    Q_OBJECT
public:
    static PoolFileNotifier &instance();

signals:
    void poolFileChanged(const QString &blockName);

private:
    PoolFileNotifier() = default;
};

// Announces the pool when it goes out of scope, that is once the write it
// guards is over, whether it succeeded or not (a reload of an unchanged
// file costs nothing).
class PoolFileNotice
{
public:
    explicit PoolFileNotice(const QString &blockName)
        : block(blockName)
    {
    }
    ~PoolFileNotice();
    PoolFileNotice(const PoolFileNotice &) = delete;
    PoolFileNotice &operator=(const PoolFileNotice &) = delete;

private:
    QString block;
};

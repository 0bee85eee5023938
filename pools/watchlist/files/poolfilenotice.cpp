/*
 * Sends pool-change signals through one shared object.
 */
#include "poolfilenotice.h"

PoolFileNotifier &PoolFileNotifier::instance()
{
    static PoolFileNotifier notifier;
    return notifier;
}

PoolFileNotice::~PoolFileNotice()
{
    // Directly connected slots finish before savePoolFile returns.
    emit PoolFileNotifier::instance().poolFileChanged(block);
}

#pragma once

// A request's time-out that measures silence, not the whole transfer: the
// timer starts again whenever the reply moves bytes, either way. A long
// reply (a day snapshot, an analysis, a shared pool) that keeps coming on a
// slow link is read to its end; one that stops is still given up after the
// time-out.
//
// The timer is the connection's context: once it is gone nothing runs. A
// timer that is not running is left alone (the request ended or gave up).

class QNetworkReply;
class QTimer;

void restartOnTraffic(QNetworkReply *reply, QTimer *timer);

// The wait observer: told when a thread starts and stops waiting for the
// server, so that the interface can show its busy cursor.

#include "connection_p.h"

namespace db {

namespace {

Connection::WaitObserver &waitObserver()
{
    static Connection::WaitObserver observer;
    return observer;
}

int &depth()
{
    thread_local int d = 0;
    return d;
}

} // namespace

Waiting::Waiting()
{
    if (depth()++ == 0 && waitObserver())
        waitObserver()(true);
}

Waiting::~Waiting()
{
    if (--depth() == 0 && waitObserver())
        waitObserver()(false);
}

void Connection::setWaitObserver(WaitObserver observer)
{
    waitObserver() = std::move(observer);
}

} // namespace db

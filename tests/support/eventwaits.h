#pragma once

// Waiting for the event a test is about instead of for a guessed time: a
// step that runs as soon as its moment has come (also inside a nested event
// loop, such as a load's or a modal window's), and the moments that tests
// wait for most.
// Every wait has a generous limit that only ends a hung test.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>

namespace db {
class Connection;
}

namespace spatest {

// Long enough for any machine, however slow or busy; reached only by a hang.
inline constexpr int HangLimitMs = 60000;

// Runs `action` once, from the event loop, as soon as `ready` gives true
// (asked every few milliseconds). Past `limitMs` the test fails and the
// action runs all the same, so that whatever waits on it ends.
class WhenReady final
{
public:
    WhenReady(std::function<bool()> ready, std::function<void()> action, int limitMs = HangLimitMs);
    ~WhenReady();
    WhenReady(const WhenReady &) = delete;
    WhenReady &operator=(const WhenReady &) = delete;

    bool done() const { return m_done; }

private:
    void check();

    std::function<bool()> m_ready;
    std::function<void()> m_action;
    int m_limitMs;
    QElapsedTimer m_since;
    QTimer m_timer;
    bool m_done = false;
};

// A visible top-level window with this object name (the load's stop window
// is "BackgroundLoadStop").
bool windowShown(const QString &objectName);
inline bool stopWindowShown() { return windowShown(QStringLiteral("BackgroundLoadStop")); }

// True while some statement on `database` waits for a lock: a table lock,
// a metadata lock, or an InnoDB row lock. `watcher` is a connection of the
// caller's thread that is free to query (it may hold the lock itself).
bool statementWaitsOnLock(db::Connection &watcher, const QString &database);

// True while the connection with this id waits for an InnoDB row lock. A
// test that kills a connection in the middle of a statement waits for this
// rather than for the statement's text alone: the text is there from the
// start, while the statement still opens its tables and reads their
// triggers, and a connection killed then leaves the server unable to load
// those triggers for everybody (every later statement on the table fails
// with "Unknown trigger has an error in its body") until the tables are
// flushed.
bool connectionWaitsOnRowLock(db::Connection &watcher, qint64 connectionId);

} // namespace spatest

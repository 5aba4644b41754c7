#pragma once

// Database work that may take long, run beside the user interface.
//
// The work runs on a thread of its own, on a connection of its own opened
// with the given parameters (connections are never shared between threads).
// The thread and its connection, with the statements it has prepared, are
// kept for the next load with the same parameters; a connection that was
// lost, or whose load did not end cleanly, is replaced by a new one.
// The calling, user-interface, thread waits for it in a local event loop, so
// windows keep painting and timers keep running; meanwhile the busy cursor
// is shown, user input to the application is held back, and after a short
// delay a small window "Učitavanje…" offers "Prekini". Esc or "Prekini"
// stops the work: its running statement is ended with KILL QUERY, sent on
// `killVia` (a connection of the calling thread), and whatever the work
// produced is dropped by the caller. When something else ends the wait (the
// application quits), the work's connection is ended with KILL CONNECTION
// and its worker is not waited for without a limit. The work must not touch widgets or
// datasets of the user-interface thread: it fills plain values, which the
// caller reads once run() has returned Finished.

#include "platform/db/connection.h"

#include <functional>
#include <memory>

class QWidget;

namespace ui {

class BackgroundLoad final
{
public:
    enum class Outcome { Finished, Stopped };
    // A write cannot be stopped: a stop that came while it commits could not
    // tell whether the change was stored. It gets the same busy cursor and
    // held-back input, and a window "Upisivanje…" without a stop button.
    enum class Stop { Allowed, NotAllowed };
    using Work = std::function<void(db::Connection &)>;

    // Runs `work` and waits for it. An exception of the work (a database
    // error) is thrown again here, on the calling thread, unless the work
    // was stopped. `window`: the window the load belongs to, the owner of
    // the stop window when it is visible.
    static Outcome run(const db::ConnectionParams &params, db::Connection *killVia, const Work &work,
                       QWidget *window = nullptr, Stop stop = Stop::Allowed);

    // Tests: runs on the work's connection before the work itself (a lock
    // wait, a SLEEP), so that a load can be held back. Empty: nothing.
    static void setBeforeWorkHook(Work hook);
    // True while a run() waits on this thread.
    static bool isRunning();

    // The application is ending (a termination signal): every running load
    // is stopped with its whole connection (KILL CONNECTION), its worker is
    // waited for only briefly, and every later run() gives Stopped at once,
    // without running. Called on the user-interface thread.
    static void endAll();
    // True once endAll() has been called.
    static bool ending();
    // Ends the kept idle threads and their connections (the interface
    // connection is closed, or a test needs the server without them).
    static void releaseWorkers();
};

// Long work that must stay on the user-interface thread because it draws on
// a device of that thread (the print preview's pages). The work calls
// keepGoing() often, say once a page: every few milliseconds it lets the
// event loop run, so windows keep painting. Meanwhile, as for a
// BackgroundLoad, the busy cursor is shown, user input is held back, and
// after a short delay a window offers "Prekini"; Esc or "Prekini" makes
// keepGoing() give false, and the work ends early.
class PacedWork final
{
public:
    explicit PacedWork(QWidget *window = nullptr);
    ~PacedWork();
    PacedWork(const PacedWork &) = delete;
    PacedWork &operator=(const PacedWork &) = delete;

    bool keepGoing();
    bool stopped() const;

    // Tests: while `hold` gives true, keepGoing() keeps the work at its turn
    // (the event loop runs and the stop window comes as for long work), so
    // that a test makes the work long by construction. Empty: no hold.
    static void setHoldHook(std::function<bool()> hold);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace ui

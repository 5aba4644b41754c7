#include "backgroundload.h"

#include "busycursor.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <mysql.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ui {

namespace {

// A load that ends within this time is waited for on the calling thread,
// without its event loop: far less than a frame, so no window misses a paint.
constexpr std::chrono::microseconds QuickWait{500};
// Loads shorter than this end before the stop window would appear.
constexpr int StopWindowDelayMs = 300;
// A KILL QUERY that came between two statements of the work found nothing
// to end; it is sent again at this interval until the work has ended.
constexpr int KillRepeatMs = 50;
// After its wait was ended from outside, a load's worker is given this long
// to end once its connection has been killed: the console has promised to
// be gone within two seconds of a termination signal.
constexpr int EndingWaitMs = 1000;

BackgroundLoad::Work &beforeWorkHook()
{
    static BackgroundLoad::Work hook;
    return hook;
}

std::function<bool()> &pacedHoldHook()
{
    static std::function<bool()> hook;
    return hook;
}

thread_local int runningDepth = 0;

// Set by endAll(): no load runs any more.
std::atomic<bool> endingAll{false};
// The running loads of the interface thread, innermost last: what endAll()
// calls to stop each.
std::vector<std::function<void()>> &runningEnds()
{
    static std::vector<std::function<void()>> ends;
    return ends;
}

// What the worker thread and the waiting thread share for one load.
struct Shared
{
    std::atomic<bool> stop{false};
    std::atomic<bool> ending{false}; // the application ends: the whole connection goes
    std::atomic<qint64> connectionId{0}; // set after server
    QString server; // where the worker's connection went ("host:port")
    std::exception_ptr error;

    // Set by the worker when the load has ended; `waiter` (the waiting
    // thread's event loop, while it waits) is then told with a Quit event.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    QObject *waiter = nullptr;

    // Set with `done`, read without the mutex by a short wait.
    std::atomic<bool> finished{false};

    void finish()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.store(true, std::memory_order_release);
        if (waiter)
            QCoreApplication::postEvent(waiter, new QEvent(QEvent::Quit));
        ended.notify_all();
    }
    bool isDone()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
    // False when the load has not ended within `ms`.
    bool waitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
    }
    void waitForever()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ended.wait(lock, [this] { return done; });
    }
    // Waits for the load's end without the event loop, for up to `limit`,
    // giving the processor to any other thread that wants it meanwhile: a
    // load that ends this soon is spared the event loop's wake-up.
    bool waitBriefly(std::chrono::microseconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!finished.load(std::memory_order_acquire)) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    // The waiting thread's loop: told at once when the load has already
    // ended (false), otherwise kept until unset.
    bool setWaiter(QObject *loop)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        waiter = done ? nullptr : loop;
        return !done;
    }
};

bool sameParams(const db::ConnectionParams &a, const db::ConnectionParams &b)
{
    return a.host == b.host && a.port == b.port && a.socket == b.socket && a.user == b.user
        && a.password == b.password && a.database == b.database && a.readTimeoutSeconds == b.readTimeoutSeconds
        && a.sslCa == b.sslCa && a.allowUnencrypted == b.allowUnencrypted && a.role == b.role
        && a.connectTimeoutSeconds == b.connectTimeoutSeconds && a.firstServer == b.firstServer;
}

// A thread with a connection of its own that runs loads one at a time and is
// kept between them, so that a load pays neither for a new thread, nor for a
// connection with its session set-up, nor for preparing its statements again
// (the connection keeps them). The connection is opened on the thread, used
// only there, and made anew when it was lost or when a load did not end
// cleanly (stopped, failed, or left a transaction open): a KILL QUERY sent
// for a stopped load could otherwise still reach a later one.
class Worker final
{
public:
    explicit Worker(const db::ConnectionParams &params) : m_state(std::make_shared<State>())
    {
        m_state->params = params;
        std::thread([state = m_state] { state->loop(); }).swap(m_thread);
    }
    // An idle worker is joined (its connection closed on its thread); one
    // still running a load that was given up is left to end on its own.
    ~Worker()
    {
        bool idle;
        {
            const std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->quit = true;
            idle = !m_state->busy;
        }
        m_state->wake.notify_all();
        if (idle)
            m_thread.join();
        else
            m_thread.detach();
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    const db::ConnectionParams &params() const { return m_state->params; }

    // Runs the load on the worker's thread; `shared` is told when it ends.
    void start(std::shared_ptr<Shared> shared, BackgroundLoad::Work work, BackgroundLoad::Work hook)
    {
        {
            const std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->job = Job{std::move(shared), std::move(work), std::move(hook)};
            m_state->busy = true;
        }
        m_state->wake.notify_all();
    }

private:
    struct Job
    {
        std::shared_ptr<Shared> shared;
        BackgroundLoad::Work work;
        BackgroundLoad::Work hook;
    };

    struct State
    {
        db::ConnectionParams params;
        std::mutex mutex;
        std::condition_variable wake;
        bool quit = false;
        bool busy = false;
        std::optional<Job> job;
        std::unique_ptr<db::Connection> connection;

        void loop()
        {
            for (;;) {
                Job next;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    wake.wait(lock, [this] { return quit || job.has_value(); });
                    if (!job)
                        break;
                    next = std::move(*job);
                    job.reset();
                }
                runJob(next);
                const std::lock_guard<std::mutex> lock(mutex);
                if (quit && !job)
                    break;
            }
            connection.reset();
        }

        // True when the idle connection can take a load: open, not known to
        // be lost, and with nothing to read (a server that ended the session,
        // by KILL CONNECTION, a timeout or a restart, has closed the socket
        // or sent its last error), checked without a round trip.
        bool connectionUsable() const
        {
            if (!connection || !connection->isConnected())
                return false;
            auto *mysql = static_cast<MYSQL *>(connection->nativeHandle());
            if (!mysql)
                return false;
            pollfd socket{};
            socket.fd = int(mysql_get_socket(mysql));
            socket.events = POLLIN;
            return socket.fd >= 0 && ::poll(&socket, 1, 0) == 0;
        }

        void runJob(Job &job)
        {
            Shared &shared = *job.shared;
            try {
                if (!connectionUsable()) {
                    connection.reset();
                    auto fresh = std::make_unique<db::Connection>();
                    fresh->open(params);
                    // Ended from outside (KILL CONNECTION), the work ends with
                    // its connection: its next statement must not make a new one.
                    fresh->setReconnects(false);
                    connection = std::move(fresh);
                }
                shared.server = connection->server();
                shared.connectionId = qint64(mysql_thread_id(static_cast<MYSQL *>(connection->nativeHandle())));
                if (!shared.stop && job.hook)
                    job.hook(*connection);
                if (!shared.stop)
                    job.work(*connection);
            } catch (...) {
                shared.error = std::current_exception();
            }
            if (shared.stop || shared.error || !connection || !connection->isConnected()
                || connection->inTransaction() || serverInTransaction())
                connection.reset();
            // What the load captured (the caller's values) is let go before
            // the caller hears that the load has ended.
            job.work = nullptr;
            job.hook = nullptr;
            const std::shared_ptr<Shared> told = std::move(job.shared);
            {
                // Idle from here: the caller may hand it the next load as
                // soon as it hears of this one's end.
                const std::lock_guard<std::mutex> lock(mutex);
                busy = false;
            }
            told->finish();
        }

        // A transaction the work began with a statement of its own.
        bool serverInTransaction() const
        {
            auto *mysql = static_cast<MYSQL *>(connection->nativeHandle());
            unsigned int status = 0;
            return mysql && mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0
                && (status & SERVER_STATUS_IN_TRANS) != 0;
        }
    };

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Idle workers, by the parameters of their connections, most recently used
// last. A few are kept: one per interface connection is what a session uses.
constexpr std::size_t KeptWorkers = 4;

struct WorkerPool
{
    std::mutex mutex;
    std::deque<std::unique_ptr<Worker>> idle;

    ~WorkerPool() { release(); }

    std::unique_ptr<Worker> take(const db::ConnectionParams &params)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (auto it = idle.end(); it != idle.begin();) {
                --it;
                if (sameParams((*it)->params(), params)) {
                    std::unique_ptr<Worker> worker = std::move(*it);
                    idle.erase(it);
                    return worker;
                }
            }
        }
        return std::make_unique<Worker>(params);
    }

    void give(std::unique_ptr<Worker> worker)
    {
        std::unique_ptr<Worker> dropped;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            idle.push_back(std::move(worker));
            if (idle.size() > KeptWorkers) {
                dropped = std::move(idle.front());
                idle.pop_front();
            }
        }
    }

    // Ends every idle worker and its connection.
    void release()
    {
        std::deque<std::unique_ptr<Worker>> ended;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ended.swap(idle);
        }
    }
};

WorkerPool &workerPool()
{
    static WorkerPool pool;
    // The idle connections end with the application object, before the
    // process's own clean-up.
    static const bool registered = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine([] { workerPool().release(); });
        return true;
    }();
    Q_UNUSED(registered);
    return pool;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Holds user input back from every window but the stop window while the
// load runs: the window the load fills must not start another load or
// close under it. Esc anywhere, and closing a window, stop the load.
class InputGate final : public QObject
{
public:
    explicit InputGate(std::function<void()> stop) : m_stop(std::move(stop)) {}
    QPointer<QWidget> stopWindow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isUserInput(event->type()))
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_stop();
            return true;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && stopWindow && (widget == stopWindow || stopWindow->isAncestorOf(widget)))
            return false;
        if (event->type() == QEvent::Close && widget && widget->isWindow()) {
            m_stop();
            event->ignore();
            return true;
        }
        return true;
    }

private:
    std::function<void()> m_stop;
};

// The small window of a long wait: "Prekini" when the work can be stopped,
// only the text when it cannot (a write).
QDialog *makeStopWindow(QWidget *owner, const std::function<void()> &stop, bool stoppable)
{
    auto *window = new QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window->setObjectName(QStringLiteral("BackgroundLoadStop"));
    window->setWindowTitle(stoppable ? QCoreApplication::translate("BackgroundLoad", "Učitavanje")
                                     : QCoreApplication::translate("BackgroundLoad", "Upisivanje"));
    window->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    auto *label = new QLabel(stoppable ? QCoreApplication::translate("BackgroundLoad", "Učitavanje podataka, sačekajte…")
                                       : QCoreApplication::translate("BackgroundLoad", "Upisivanje podataka, sačekajte…"),
                             window);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(label);
    if (stoppable) {
        auto *button = new QPushButton(QCoreApplication::translate("BackgroundLoad", "&Prekini"), window);
        button->setObjectName(QStringLiteral("StopButton"));
        QObject::connect(button, &QPushButton::clicked, window, [stop] { stop(); });
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(button);
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    return window;
}

QWidget *ownerFor(QWidget *window)
{
    return window && window->isVisible() ? window->window() : QApplication::activeWindow();
}

} // namespace

void BackgroundLoad::setBeforeWorkHook(Work hook)
{
    beforeWorkHook() = std::move(hook);
}

bool BackgroundLoad::isRunning()
{
    return runningDepth > 0;
}

void BackgroundLoad::endAll()
{
    endingAll = true;
    // A copy: a stop may not change the list, but it must not matter.
    const std::vector<std::function<void()>> ends = runningEnds();
    for (const std::function<void()> &end : ends)
        end();
    // The idle workers' connections end now, not at the process's exit.
    workerPool().release();
}

bool BackgroundLoad::ending()
{
    return endingAll;
}

BackgroundLoad::Outcome BackgroundLoad::run(const db::ConnectionParams &params, db::Connection *killVia,
                                            const Work &work, QWidget *window, Stop stopping)
{
    // The application is ending: nothing starts any more.
    if (endingAll)
        return Outcome::Stopped;
    const bool stoppable = stopping == Stop::Allowed;
    auto shared = std::make_shared<Shared>();
    std::unique_ptr<Worker> worker = workerPool().take(params);

    ++runningDepth;
    // Nothing of this thread runs until the quick wait is over, so the stop,
    // the end of the application and held-back input can only come after it.
    worker->start(shared, work, beforeWorkHook());
    if (shared->waitBriefly(QuickWait)) {
        --runningDepth;
        if (!endingAll)
            workerPool().give(std::move(worker));
        worker.reset();
        if (shared->error)
            std::rethrow_exception(shared->error);
        return Outcome::Finished;
    }
    const BusyCursor busy;
    QEventLoop loop;
    QTimer killAgain;
    killAgain.setInterval(KillRepeatMs);
    // KILL QUERY ends the running statement; KILL CONNECTION (when the
    // application ends) also every statement the work would run after it.
    const auto killWith = [shared, killVia](const QString &what) {
        const qint64 id = shared->connectionId;
        // Connection ids are per server: on another server of a list the
        // same id is somebody else's connection.
        if (id == 0 || !killVia || !killVia->isConnected() || killVia->server() != shared->server)
            return;
        try {
            killVia->execute(QStringLiteral("KILL %1 %2").arg(what).arg(id));
        } catch (const db::DatabaseError &) {
            // The statement or the whole connection has ended meanwhile.
        }
    };
    const auto kill = [shared, killWith] {
        killWith(shared->ending ? QStringLiteral("CONNECTION") : QStringLiteral("QUERY"));
    };
    const auto stop = [shared, kill, &killAgain, stoppable] {
        if (!stoppable || shared->stop.exchange(true))
            return;
        kill();
        killAgain.start();
    };
    QObject::connect(&killAgain, &QTimer::timeout, &loop, kill);

    InputGate gate(stop);
    qApp->installEventFilter(&gate);
    std::unique_ptr<QDialog> stopWindow;
    QTimer showStop;
    showStop.setSingleShot(true);
    QObject::connect(&showStop, &QTimer::timeout, &loop, [&] {
        stopWindow.reset(makeStopWindow(ownerFor(window), stop, stoppable));
        gate.stopWindow = stopWindow.get();
        stopWindow->show();
    });

    // The end of the application stops a write too: a write is one
    // transaction, which the server then rolls back unless it has committed.
    const auto end = [shared, kill, &killAgain] {
        shared->ending = true;
        shared->stop = true;
        kill();
        killAgain.start();
    };
    runningEnds().push_back(end);
    auto unlisted = qScopeGuard([] { runningEnds().pop_back(); });

    // The event loop runs from here, so the interface keeps painting, and
    // returns as soon as the worker tells it the load has ended.
    if (shared->setWaiter(&loop)) {
        showStop.start(StopWindowDelayMs);
        loop.exec();
    }
    if (!shared->isDone()) {
        // The wait was ended from outside: the application quits, and its
        // event loops (this one included) return at once from now on.
        end();
        QDeadlineTimer limit(EndingWaitMs);
        while (!shared->waitFor(KillRepeatMs) && !limit.hasExpired())
            kill();
    }
    shared->setWaiter(nullptr);
    killAgain.stop();
    unlisted.dismiss();
    runningEnds().pop_back();
    if (!shared->isDone()) {
        if (shared->connectionId == 0) {
            // Still connecting: it finds the stop once connected and then
            // runs nothing, so it can be left to end on its own.
            worker.reset();
        } else {
            // The kill could not reach it (no connection of this thread to
            // its server): its statement holds references to the caller's
            // values, so it is waited for.
            shared->waitForever();
        }
    }
    if (worker && !endingAll)
        workerPool().give(std::move(worker));
    worker.reset();

    qApp->removeEventFilter(&gate);
    stopWindow.reset();
    --runningDepth;
    if (shared->stop)
        return Outcome::Stopped;
    if (shared->error)
        std::rethrow_exception(shared->error);
    return Outcome::Finished;
}

void BackgroundLoad::releaseWorkers()
{
    workerPool().release();
}

// --- paced work of the interface thread

namespace {

// The event loop runs at least this often while paced work goes on.
constexpr qint64 PaceMs = 15;

} // namespace

struct PacedWork::State
{
    explicit State(QWidget *owner) : window(owner), gate([this] { stop = true; }) {}

    QPointer<QWidget> window;
    BusyCursor busy;
    InputGate gate;
    bool stop = false;
    QElapsedTimer sinceStart;
    QElapsedTimer sinceTurn;
    std::unique_ptr<QDialog> stopWindow;
};

PacedWork::PacedWork(QWidget *window) : d(std::make_unique<State>(window))
{
    qApp->installEventFilter(&d->gate);
    d->sinceStart.start();
    d->sinceTurn.start();
}

PacedWork::~PacedWork()
{
    qApp->removeEventFilter(&d->gate);
}

bool PacedWork::keepGoing()
{
    const std::function<bool()> &hold = pacedHoldHook();
    do {
        if (d->stop)
            return false;
        if (d->sinceTurn.elapsed() < PaceMs && !(hold && hold()))
            return true;
        if (!d->stopWindow && d->sinceStart.elapsed() >= StopWindowDelayMs) {
            d->stopWindow.reset(makeStopWindow(ownerFor(d->window), [this] { d->stop = true; }, true));
            d->gate.stopWindow = d->stopWindow.get();
            d->stopWindow->show();
        }
        if (hold && hold()) {
            // Held: wait for events (the test's own among them) a turn long.
            QEventLoop turn;
            QTimer::singleShot(int(PaceMs), &turn, &QEventLoop::quit);
            turn.exec();
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(PaceMs));
        }
        d->sinceTurn.restart();
    } while (!d->stop && hold && hold());
    return !d->stop;
}

void PacedWork::setHoldHook(std::function<bool()> hold)
{
    pacedHoldHook() = std::move(hold);
}

bool PacedWork::stopped() const
{
    return d->stop;
}

} // namespace ui

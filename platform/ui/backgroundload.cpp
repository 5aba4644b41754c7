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

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

namespace ui {

namespace {

// Loads shorter than this end before the stop window would appear.
constexpr int StopWindowDelayMs = 300;
// Waited without turning the event loop: well under a noticeable stall.
constexpr int DirectWaitMs = 40;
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

// What the worker thread and the waiting thread share.
struct Shared
{
    std::atomic<bool> stop{false};
    std::atomic<bool> ending{false}; // the application ends: the whole connection goes
    std::atomic<qint64> connectionId{0}; // set after server
    QString server; // where the worker's connection went ("host:port")
    std::exception_ptr error;
};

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
    const Work hook = beforeWorkHook();
    // The connection is made, used and closed on the worker thread.
    std::unique_ptr<QThread> thread(QThread::create([shared, params, work, hook] {
        try {
            db::Connection connection;
            connection.open(params);
            // Ended from outside (KILL CONNECTION), the work ends with its
            // connection: its next statement must not make a new one.
            connection.setReconnects(false);
            const db::RowSet id = connection.query(QStringLiteral("SELECT CONNECTION_ID()"));
            shared->server = connection.server();
            shared->connectionId = id.rows.at(0).int64(0);
            if (!shared->stop && hook)
                hook(connection);
            if (!shared->stop)
                work(connection);
        } catch (...) {
            shared->error = std::current_exception();
        }
    }));

    ++runningDepth;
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
    // Emitted on the worker thread, delivered here through the event queue.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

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

    thread->start();
    // A short load is waited for directly, as a statement on this thread
    // would be: the event loop runs only for one that takes longer.
    if (!thread->wait(QDeadlineTimer(DirectWaitMs))) {
        showStop.start(StopWindowDelayMs - DirectWaitMs);
        loop.exec();
    }
    if (!thread->isFinished()) {
        // The wait was ended from outside: the application quits, and its
        // event loops (this one included) return at once from now on.
        end();
        QDeadlineTimer limit(EndingWaitMs);
        while (!thread->wait(QDeadlineTimer(KillRepeatMs)) && !limit.hasExpired())
            kill();
    }
    killAgain.stop();
    unlisted.dismiss();
    runningEnds().pop_back();
    if (!thread->isFinished()) {
        if (shared->connectionId == 0) {
            // Still connecting: it finds the stop once connected and then
            // runs nothing, so it can be left to end on its own.
            QThread *left = thread.release();
            QObject::connect(left, &QThread::finished, left, &QObject::deleteLater);
        } else {
            // The kill could not reach it (no connection of this thread to
            // its server): its statement holds references to the caller's
            // values, so it is waited for.
            thread->wait();
        }
    }

    qApp->removeEventFilter(&gate);
    stopWindow.reset();
    --runningDepth;
    if (shared->stop)
        return Outcome::Stopped;
    if (shared->error)
        std::rethrow_exception(shared->error);
    return Outcome::Finished;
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

#include "windowstate.h"

#include "dbgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace ui {

namespace {

const char *const StateProperty = "ui_windowState";

WindowState::SettingsProvider &provider()
{
    static WindowState::SettingsProvider p;
    return p;
}

QHeaderView *headerOf(QAbstractItemView *view)
{
    if (auto *table = qobject_cast<QTableView *>(view))
        return table->horizontalHeader();
    if (auto *tree = qobject_cast<QTreeView *>(view))
        return tree->header();
    return nullptr;
}

// The children whose state this window keeps: named, and not inside a
// widget that keeps its own (a viewer placed into the console's pane).
template<class T>
QList<T *> ownedChildren(QWidget *root)
{
    QList<T *> owned;
    for (T *child : root->findChildren<T *>()) {
        if (child->objectName().isEmpty())
            continue;
        const QWidget *w = child;
        while (w && w != root && !WindowState::of(w))
            w = w->parentWidget();
        if (w == root)
            owned << child;
    }
    return owned;
}

// The frame around the client area: known once the window is on the
// screen, else a title bar and borders as the style draws them.
QSize frameExtra(const QWidget &window)
{
    const QSize known = window.frameGeometry().size() - window.size();
    if (!known.isEmpty())
        return known;
    const QStyle *style = window.style();
    const int border = std::max(style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth), 4);
    return {2 * border, style->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border};
}

// Where the client area starts inside a frame of that size: the side border
// on the left, the title bar and the border on top.
QPoint clientOffset(const QSize &extra)
{
    return {extra.width() / 2, extra.height() - extra.width() / 2};
}

} // namespace

WindowState::WindowState(QWidget *widget, const QString &key)
    : QObject(widget)
    , m_widget(widget)
    , m_key(key)
{
    widget->setProperty(StateProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    widget->installEventFilter(this);
}

WindowState *WindowState::attach(QWidget *widget, const QString &key)
{
    if (WindowState *existing = of(widget))
        return existing;
    QString name = key;
    if (name.isEmpty())
        name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    return new WindowState(widget, name);
}

WindowState *WindowState::of(const QWidget *widget)
{
    return widget ? qobject_cast<WindowState *>(widget->property(StateProperty).value<QObject *>()) : nullptr;
}

void WindowState::setSettingsProvider(SettingsProvider p)
{
    provider() = std::move(p);
}

std::unique_ptr<QSettings> WindowState::settings()
{
    return provider() ? provider()() : nullptr;
}

QSize WindowState::fittedSize(QSize wanted, QSize extra, const QRect &available, QSize minimum)
{
    const QSize room = (available.size() - extra).expandedTo(QSize(1, 1));
    // A minimum larger than the screen is kept: the window cannot be smaller.
    return wanted.boundedTo(room).expandedTo(minimum);
}

QRect WindowState::placeOnScreens(const QRect &saved, const QList<QRect> &available)
{
    if (!saved.isValid())
        return {};
    // The title bar's middle must be on a screen, so the user can grab it.
    const QPoint title(saved.center().x(), saved.top() + 8);
    for (const QRect &area : available) {
        if (!area.contains(title))
            continue;
        QRect placed = saved;
        placed.moveRight(std::min(placed.right(), area.right()));
        placed.moveBottom(std::min(placed.bottom(), area.bottom()));
        placed.moveLeft(std::max(placed.left(), area.left()));
        placed.moveTop(std::max(placed.top(), area.top()));
        return placed;
    }
    return {};
}

QScreen *WindowState::screen() const
{
    if (QScreen *s = m_widget->screen())
        return s;
    return QGuiApplication::primaryScreen();
}

bool WindowState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Show:
            if (!m_restored) {
                m_restored = true;
                restore();
            }
            break;
        case QEvent::Hide:
        case QEvent::Close:
            if (m_restored)
                save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowState::restore()
{
    if (m_widget->isWindow())
        restoreWindowGeometry();
    const std::unique_ptr<QSettings> s = settings();
    if (!s)
        return;
    s->beginGroup(QStringLiteral("windows/") + m_key);
    for (QSplitter *splitter : ownedChildren<QSplitter>(m_widget)) {
        const QByteArray state = s->value(QStringLiteral("splitters/") + splitter->objectName()).toByteArray();
        if (!state.isEmpty())
            splitter->restoreState(state);
    }
    for (QAbstractItemView *view : ownedChildren<QAbstractItemView>(m_widget)) {
        const QVariant value = s->value(QStringLiteral("grids/") + view->objectName());
        if (!value.isValid())
            continue;
        if (auto *grid = qobject_cast<DBGrid *>(view)) {
            // By field name: columns added or moved since keep their widths.
            const QVariantMap widths = value.toMap();
            const QList<GridColumn> columns = grid->columns();
            for (int c = 0; c < columns.size(); ++c) {
                const int w = widths.value(columns[c].fieldName).toInt();
                if (w > 0 && !grid->isColumnHidden(c)
                    && grid->horizontalHeader()->sectionResizeMode(c) == QHeaderView::Interactive)
                    grid->setColumnWidth(c, w);
            }
        } else if (QHeaderView *header = headerOf(view)) {
            header->restoreState(value.toByteArray());
        }
    }
}

void WindowState::restoreWindowGeometry()
{
    QScreen *screen = this->screen();
    if (!screen)
        return;
    const std::unique_ptr<QSettings> s = settings();
    QSize savedSize;
    QPoint savedPos;
    bool maximized = false;
    if (s) {
        s->beginGroup(QStringLiteral("windows/") + m_key);
        savedSize = s->value(QStringLiteral("size")).toSize();
        savedPos = s->value(QStringLiteral("pos"), QPoint(INT_MIN, INT_MIN)).toPoint();
        maximized = s->value(QStringLiteral("maximized")).toBool();
    }
    const QSize extra = frameExtra(*m_widget);
    const bool resizable = m_widget->minimumSize() != m_widget->maximumSize();
    const QSize wanted = resizable && savedSize.isValid() ? savedSize : m_widget->size();

    // The screen the window was on, if it is still there; else its own.
    QList<QRect> areas;
    for (QScreen *each : QGuiApplication::screens())
        areas << each->availableGeometry();
    // The position kept is the client area's (see save()).
    const QPoint offset = clientOffset(extra);
    const QRect saved = savedPos.x() == INT_MIN ? QRect() : QRect(savedPos - offset, wanted + extra);
    QRect placed = placeOnScreens(saved, areas);
    QScreen *target = placed.isValid() ? QGuiApplication::screenAt(QPoint(saved.center().x(), saved.top() + 8)) : nullptr;
    if (!target)
        target = screen;
    const QRect available = target->availableGeometry();

    if (resizable)
        m_widget->resize(fittedSize(wanted, extra, available, m_widget->minimumSize()));
    QRect frame(QPoint(), m_widget->size() + extra);
    if (placed.isValid()) {
        frame.moveTopLeft(placed.topLeft());
        placed = placeOnScreens(frame, {available});
        if (placed.isValid())
            frame = placed;
    } else {
        frame.moveCenter(available.center());
        frame.moveTop(std::max(frame.top(), available.top()));
        frame.moveLeft(std::max(frame.left(), available.left()));
    }
    // The client area placed exactly (a move() would place the frame, which
    // window managers read differently before the window is first shown).
    m_widget->setGeometry(QRect(frame.topLeft() + offset, m_widget->size()));
    if (resizable && maximized)
        m_widget->setWindowState(m_widget->windowState() | Qt::WindowMaximized);
}

void WindowState::save() const
{
    const std::unique_ptr<QSettings> s = settings();
    if (!s)
        return;
    s->beginGroup(QStringLiteral("windows/") + m_key);
    if (m_widget->isWindow() && !(m_widget->windowState() & (Qt::WindowMinimized | Qt::WindowFullScreen))) {
        // A maximised window keeps the size it goes back to.
        const bool maximized = m_widget->isMaximized();
        s->setValue(QStringLiteral("maximized"), maximized);
        s->setValue(QStringLiteral("size"), maximized ? m_widget->normalGeometry().size() : m_widget->size());
        // The client area's position: the frame's is not known the same
        // way at every moment (nor on every platform) while the window hides.
        s->setValue(QStringLiteral("pos"), maximized ? m_widget->normalGeometry().topLeft()
                                                     : m_widget->geometry().topLeft());
    }
    for (QSplitter *splitter : ownedChildren<QSplitter>(m_widget))
        s->setValue(QStringLiteral("splitters/") + splitter->objectName(), splitter->saveState());
    for (QAbstractItemView *view : ownedChildren<QAbstractItemView>(m_widget)) {
        if (auto *grid = qobject_cast<DBGrid *>(view)) {
            // Only widths someone chose: the others fit the next load's content.
            QVariantMap widths;
            const QList<GridColumn> columns = grid->columns();
            for (int c = 0; c < columns.size(); ++c) {
                if (!grid->isColumnHidden(c) && grid->columnWidth(c) > 0 && grid->isColumnWidthChosen(c))
                    widths.insert(columns[c].fieldName, grid->columnWidth(c));
            }
            if (!widths.isEmpty())
                s->setValue(QStringLiteral("grids/") + grid->objectName(), widths);
        } else if (QHeaderView *header = headerOf(view)) {
            s->setValue(QStringLiteral("grids/") + view->objectName(), header->saveState());
        }
    }
}

} // namespace ui

/*
 * Builds a row of tool buttons that move through a dataset and edit it, and keeps their enabled
 * state in step with that dataset. A data source supplies the dataset; attach() follows it
 * whenever the source reports a change and ties the dataset's signals to updateButtons(). A click
 * goes through clickButton(), which checks the button, lets run() do the work, shows errors and
 * then refreshes the buttons. The button enum ties it together: its values pick the icon, the
 * hint, the array slot and the dataset call.
 */
#include "dbnavigator.h"

#include "binding.h"
#include "dialogs.h"

#include "platform/db/dataset.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace ui {
namespace {

// Button pictures drawn in code: arrows and bars for moving, plus, minus,
// tick and cross for editing.
QIcon navigatorIcon(DBNavigator::Button which)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor dark(40, 40, 90);
    // The base lies 6 pixels behind the tip and runs from y 2 to 14, centred on the tip at y 8.
    // triangle(4, true) points left with its base at x 10; triangle(12, false) points right with
    // its base at x 6.
    auto triangle = [&](qreal tipX, bool left) {
        QPainterPath path;
        const qreal base = left ? tipX + 6 : tipX - 6;
        path.moveTo(tipX, 8);
        path.lineTo(base, 2);
        path.lineTo(base, 14);
        path.closeSubpath();
        p.fillPath(path, dark);
    };
    switch (which) {
    case DBNavigator::First:
        p.fillRect(QRectF(3, 2, 2, 12), dark);
        triangle(5, true);
        break;
    case DBNavigator::Prior:
        triangle(4, true);
        break;
    case DBNavigator::Next:
        triangle(12, false);
        break;
    case DBNavigator::Last:
        p.fillRect(QRectF(11, 2, 2, 12), dark);
        triangle(11, false);
        break;
    case DBNavigator::Insert:
        p.fillRect(QRectF(7, 3, 2, 10), dark);
        p.fillRect(QRectF(3, 7, 10, 2), dark);
        break;
    case DBNavigator::Delete:
        p.fillRect(QRectF(3, 7, 10, 2), QColor(150, 30, 30));
        break;
    case DBNavigator::Post:
        p.setPen(QPen(QColor(30, 120, 30), 2));
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
        break;
    case DBNavigator::Cancel:
        p.setPen(QPen(QColor(150, 30, 30), 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    return QIcon(pixmap);
}

// A free function has no tr() of its own, so the translation context is spelled out in each call.
QString navigatorHint(DBNavigator::Button which)
{
    switch (which) {
    case DBNavigator::First:
        return QCoreApplication::translate("DBNavigator", "Prvi zapis");
    case DBNavigator::Prior:
        return QCoreApplication::translate("DBNavigator", "Prethodni zapis");
    case DBNavigator::Next:
        return QCoreApplication::translate("DBNavigator", "Sledeći zapis");
    case DBNavigator::Last:
        return QCoreApplication::translate("DBNavigator", "Poslednji zapis");
    case DBNavigator::Insert:
        return QCoreApplication::translate("DBNavigator", "Dodaj zapis");
    case DBNavigator::Delete:
        return QCoreApplication::translate("DBNavigator", "Izbriši zapis");
    case DBNavigator::Post:
        return QCoreApplication::translate("DBNavigator", "Potvrdi izmene");
    case DBNavigator::Cancel:
        return QCoreApplication::translate("DBNavigator", "Poništi izmene");
    }
    return {};
}

} // namespace

DBNavigator::DBNavigator(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The index is cast straight to a button, so the enum values must run from 0 without gaps up
    // to ButtonCount.
    for (int i = 0; i < ButtonCount; ++i) {
        const auto which = Button(i);
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        // The focus stays in the control being edited, as with any toolbar.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(navigatorIcon(which));
        button->setToolTip(navigatorHint(which));
        // An icon only: the hint names it for screen readers too.
        button->setAccessibleName(navigatorHint(which));
        connect(button, &QToolButton::clicked, this, [this, which] { clickButton(which); });
        layout->addWidget(button);
        m_buttons[std::size_t(i)] = button;
    }
    layout->addStretch();
    // Must come after the loop, because it uses entries of m_buttons that the loop fills.
    updateButtons();
}

db::DataSource *DBNavigator::dataSource() const
{
    return m_source;
}

void DBNavigator::setDataSource(db::DataSource *source)
{
    // Without this, setting the same source twice would leave attach() connected twice.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &db::DataSource::datasetChanged, this, &DBNavigator::attach);
    // The signal reports later changes only, so the present dataset is picked up here; a null
    // source leaves every button disabled.
    attach();
}

db::Dataset *DBNavigator::dataset() const
{
    return m_dataset;
}

void DBNavigator::attach()
{
    // The handles of the old connections are kept, so they can be dropped without touching the old
    // dataset.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = m_source ? m_source->dataset() : nullptr;
    if (db::Dataset *ds = m_dataset) {
        m_connections << connect(ds, &db::Dataset::stateChanged, this, &DBNavigator::updateButtons);
        m_connections << connect(ds, &db::Dataset::currentRowChanged, this, &DBNavigator::updateButtons);
        m_connections << connect(ds, &db::Dataset::rowInserted, this, &DBNavigator::updateButtons);
        m_connections << connect(ds, &db::Dataset::rowRemoved, this, &DBNavigator::updateButtons);
        m_connections << connect(ds, &db::Dataset::layoutReset, this, &DBNavigator::updateButtons);
        m_connections << connect(ds, &db::Dataset::fieldValueChanged, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

QToolButton *DBNavigator::button(Button which) const
{
    return m_buttons[std::size_t(which)];
}

// Changes visibility only: a hidden button still gets its enabled state from updateButtons().
void DBNavigator::setButtonVisible(Button which, bool visible)
{
    button(which)->setVisible(visible);
}

void DBNavigator::updateButtons()
{
    db::Dataset *ds = m_dataset;
    const bool active = ds && ds->isActive();
    // Without an active dataset, row -1 and count 0 turn every button off. With 5 records, row 0
    // allows only Next and Last, row 4 only First and Prior; a single record allows none of the
    // four.
    const int row = active ? ds->currentRow() : -1;
    const int count = active ? ds->recordCount() : 0;
    const bool up = active && row > 0;
    const bool down = active && row >= 0 && row < count - 1;
    const bool modifiable = active && canModify(ds);
    const bool editing = active && ds->isEditing();
    button(First)->setEnabled(up);
    button(Prior)->setEnabled(up);
    button(Next)->setEnabled(down);
    button(Last)->setEnabled(down);
    // Insert needs no existing row, so it also works on an empty dataset, unlike Delete.
    button(Insert)->setEnabled(modifiable);
    button(Delete)->setEnabled(modifiable && count > 0);
    button(Post)->setEnabled(modifiable && editing);
    button(Cancel)->setEnabled(modifiable && editing);
}

void DBNavigator::clickButton(Button which)
{
    if (!m_dataset || !button(which)->isEnabled())
        return;
    // Exceptions from the dataset stop here rather than passing through Qt's signal delivery.
    try {
        run(which);
    } catch (...) {
        reportException();
    }
    // Reached after a reported error or an early return from run() as well, so clicked() tells
    // that the button was used, not that the action succeeded.
    updateButtons();
    emit clicked(which);
}

void DBNavigator::run(Button which)
{
    db::Dataset *ds = m_dataset;
    // Typed text belongs to the row before it is posted or left; a cancel
    // throws it away with the row's other changes.
    if (which != Cancel && which != Delete && !updateRecord(ds))
        return;
    switch (which) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Insert:
        // A new record is requested with append(), whatever the current row is.
        ds->append();
        break;
    case Delete:
        ds->remove();
        break;
    case Post:
        ds->post();
        break;
    case Cancel:
        ds->cancel();
        break;
    }
}

} // namespace ui

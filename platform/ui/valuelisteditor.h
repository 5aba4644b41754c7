#pragma once

#include <QStringList>
#include <QTableView>

#include <memory>

namespace ui {

// One row of a ValueListEditor.
struct ValueListRow
{
    QString key;
    QString caption; // shown in the key column instead of the key when set
    QString value;
    bool ellipsis = false; // a "..." button on the value
    bool readOnly = false;
    QStringList pickList;  // not empty: the value edits with a combo box
};

// A two-column grid of key/value rows whose values are edited in place. Values
// follow the typing at once: value() returns what the cell editor shows.
// Keys pressed in the grid or its editor are offered first to keyDown (key
// code, which a receiver may set to 0 to discard the key) and then to
// keyPress (the typed character, likewise); connect them directly.
class ValueListEditor : public QTableView
{
    Q_OBJECT
public:
    explicit ValueListEditor(QWidget *parent = nullptr);
    ~ValueListEditor() override;

    void setTitles(const QString &keyTitle, const QString &valueTitle);

    int addRow(const ValueListRow &row); // returns the row's index
    int addRow(const QString &key, const QString &value = {});
    void setRows(const QList<ValueListRow> &rows);
    void clear();
    int rowCount() const;
    ValueListRow row(int index) const;
    int findRow(const QString &key) const; // -1 when absent

    // Per-row properties, by key (no effect for an unknown key).
    void setCaption(const QString &key, const QString &caption);
    void setEllipsis(const QString &key, bool ellipsis);
    void setRowReadOnly(const QString &key, bool readOnly);
    void setPickList(const QString &key, const QStringList &items);

    QString value(const QString &key) const; // empty for an unknown key
    void setValue(const QString &key, const QString &text);

    QString currentKey() const; // empty when no row is current
    void setCurrentKey(const QString &key);

signals:
    void editButtonClicked();
    void keyDown(int &key, Qt::KeyboardModifiers modifiers);
    void keyPress(QChar &ch);
    void valueChanged(const QString &key, const QString &value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class ValueListDelegate;
    struct Private;
    std::unique_ptr<Private> d;

    void editorCreated(QWidget *editor);
    void editorDestroyed(QWidget *editor);
    void reopenEditor(int row);
    bool hookKey(QObject *receiver, QKeyEvent *event);
    void placeEditButton();
};

} // namespace ui

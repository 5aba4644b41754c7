#pragma once

#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>

class QToolButton;

namespace db {
class DataSource;
class Dataset;
class Field;
} // namespace db

namespace ui {

class DatasetModel;

// One column of a DBGrid.
struct GridColumn
{
    QString fieldName;
    QString title;          // empty: the field's display label
    int width = -1;         // pixels, shown while the content fits; -1: fitted to title and content
    bool readOnly = false;
    bool ellipsis = false;  // a "..." button in the current cell
    QStringList pickList;   // not empty: the cell edits with a combo box
    bool visible = true;
    QString widest;         // the widest value expected; room for it is kept while the content fits
    bool stretch = false;   // takes the room the other columns leave (width: its least)
};

// A column that shows a field and is never edited in the grid; its title
// comes from the field, and a width of -1 keeps the field's default.
inline GridColumn readOnlyColumn(const char *fieldName, int width)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(fieldName);
    c.width = width;
    c.readOnly = true;
    return c;
}

// A grid cell as mouseCell() reports it: row 0 is the title row, data rows
// start at 1 (dataset row + 1); -1 outside. col is the index into columns(),
// -1 on the row indicator or outside the columns.
struct GridCell
{
    int row = -1;
    int col = -1;
};

// A visible column as a print wizard needs it.
struct PrintColumn
{
    QString fieldName;
    QString title;
    int width = 0; // pixels, as shown
    Qt::Alignment alignment;
};

enum class GridOption {
    Editing = 0x01,      // cells can be edited; Down on the last row appends
    Titles = 0x02,       // the title row
    RowIndicator = 0x04, // the vertical header with the current-row marker
    ColumnResize = 0x08, // the user can resize columns
    Lines = 0x10,        // column and row lines
    Tabs = 0x20,         // Tab moves between cells (and on to the next row)
    CancelOnExit = 0x40, // an untouched new row is dropped when the grid loses the focus
};
Q_DECLARE_FLAGS(GridOptions, GridOption)

// A grid bound to the dataset of a data source. The grid's current row is the
// dataset's current row, both ways. Built for large datasets: uniform row
// heights, nothing computed per row.
//
// Keys pressed in the grid or in its open cell editor first pass the key-down
// hook (key code and modifiers) and then, for keys that type a character, the
// key-press hook; a hook that sets the key or the character to 0 discards
// the key, one that changes it makes the grid see the changed key instead.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    using KeyPressHandler = std::function<void(QChar &ch)>;
    using KeyDownHandler = std::function<void(int &key, Qt::KeyboardModifiers modifiers)>;

    // Everything on, as most editing grids want.
    static constexpr GridOptions DefaultOptions = GridOptions::fromInt(0x7f);

    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    db::DataSource *dataSource() const;
    void setDataSource(db::DataSource *source);
    db::Dataset *dataset() const;
    DatasetModel *datasetModel() const;

    // Columns in display order; none set: every field of the dataset.
    QList<GridColumn> columns() const;
    void setColumns(const QList<GridColumn> &columns);
    int columnIndex(const QString &fieldName) const; // -1 when absent
    void setColumnVisible(int column, bool visible);

    GridOptions options() const;
    void setOptions(GridOptions options);
    void setOption(GridOption option, bool on = true);
    bool testOption(GridOption option) const;

    // The current column: its field name (empty when none), its index into
    // columns() (-1 when none). setSelectedField first stores the text of an
    // open cell editor into its field, then makes the named column current.
    QString selectedField() const;
    void setSelectedField(const QString &fieldName);
    int selectedColumn() const;
    void setSelectedColumn(int column);
    // Stores the text of an open cell editor into its field and closes the
    // editor. False when the text did not convert (the error was shown).
    bool commitEdit();
    // True while a cell editor is open with text the user changed.
    bool isEditorModified() const;
    // Closes an open cell editor and drops its text.
    void cancelEdit();

    // The cell under a point given in screen coordinates.
    GridCell mouseCell(const QPoint &globalPos) const;

    // The width that shows every visible column at its own width (a fitted
    // one at the larger of its default and its fitted width, without the
    // last column's share of the rest), with the row indicator, the frame
    // and a vertical scroll bar; a stretched column counts with its own width.
    int fittingWidth() const;

    // True when the column's width was set from outside the grid's own
    // fitting: dragged by the user, restored from settings or set by code.
    // The other visible columns fit their titles and the rows in view after
    // every load and resize, and the last of them takes the room left.
    bool isColumnWidthChosen(int column) const;

    // Visible columns with their titles and shown widths, for printing.
    QList<PrintColumn> printableColumns() const;

    void setKeyPressHandler(KeyPressHandler handler);
    void setKeyDownHandler(KeyDownHandler handler);

signals:
    void titleClicked(int column);
    // Any double click in the grid: a cell, a title, the indicator, or the
    // empty area below the rows. Ask mouseCell(QCursor::pos()) where.
    void dblClick();
    // The "..." button of the current cell was pressed.
    void editButtonClicked();
    // A cell value typed by the user was stored in its field.
    void cellEdited(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DBGridDelegate;
    struct Private;
    std::unique_ptr<Private> d;

    void applyColumns();
    void applyWidths();
    void applyOptions();
    void fitColumns();
    void fillLastColumn();
    int visibleContentWidth(int column) const;
    void followDataset(int row);
    void moveDatasetTo(int row);
    bool canAppend() const;
    bool appendRow();
    void deleteCurrentRow();
    void cancelUntouchedInsert();
    void closeEditorWithoutCommit();
    void placeEditButton();
    bool handleGridKey(QKeyEvent *event);
    bool hookEditorKey(QObject *receiver, QKeyEvent *event);
    int defaultWidth(int column) const;
    int firstVisibleColumn() const;
    int lastVisibleColumn() const;
};

} // namespace ui

Q_DECLARE_OPERATORS_FOR_FLAGS(ui::GridOptions)

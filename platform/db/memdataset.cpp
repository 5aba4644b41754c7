#include "dataset_p.h"

#include <optional>
#include <utility>

namespace db {

struct MemDataset::MemPrivate
{
    struct Index
    {
        QString name;
        QString fieldName;
        bool descending = false;
    };
    std::vector<Index> indexes;
    QString indexName;
    // The rows the next open takes, given by load().
    std::optional<RowSet> loaded;

    // Ignores case. The pointer refers into the vector, so it is good only until the next
    // addIndex().
    const Index *find(const QString &name) const
    {
        for (const Index &i : indexes) {
            if (i.name.compare(name, Qt::CaseInsensitive) == 0)
                return &i;
        }
        return nullptr;
    }
};

MemDataset::MemDataset(QObject *parent)
    : Dataset(parent), m(std::make_unique<MemPrivate>())
{
    d->inMemory = true;
    d->onSortedFieldsSet = [this] { m->indexName.clear(); };
}

MemDataset::~MemDataset() = default;

void MemDataset::addIndex(const QString &name, const QString &fieldName, bool descending)
{
    if (name.isEmpty())
        throw UsageError(QStringLiteral("An index needs a name"));
    if (m->find(name))
        throw UsageError(QStringLiteral("Index %1 exists already").arg(name));
    fieldByName(fieldName);
    m->indexes.push_back({name, fieldName, descending});
}

QStringList MemDataset::indexNames() const
{
    QStringList names;
    for (const auto &i : m->indexes)
        names << i.name;
    return names;
}

QString MemDataset::indexName() const
{
    return m->indexName;
}

// The index in force orders the rows the way a sort would; it and
// setSortedFields() replace each other.
void MemDataset::setIndexName(const QString &name)
{
    if (name.isEmpty()) {
        // Re-sorts only if an index was in force; otherwise a sort set by other means would be
        // lost.
        if (!m->indexName.isEmpty())
            d->applySort({});
        m->indexName.clear();
        return;
    }
    const MemPrivate::Index *index = m->find(name);
    if (!index)
        throw UsageError(QStringLiteral("Index %1 does not exist").arg(name));
    d->applySort({SortTerm{index->fieldName, index->descending}});
    d->sortText.clear();
    // Keeps the spelling given to addIndex(): asking for "BYNAME" stores "ByName". Set last, so
    // that a throw from applySort() leaves the old name.
    m->indexName = index->name;
}

void MemDataset::emptyDataSet()
{
    d->requireActive("emptyDataSet");
    // Emptying what is empty already changes nothing the controls show, so
    // they are not reset for it (a report empties its lines before a load).
    const bool wasEmpty = recordCount() == 0 && state() == DatasetState::Browse;
    d->editOriginal = Record();
    d->modified = false;
    d->setState(DatasetState::Browse);
    d->clearRows();
    if (d->controlsEnabled() && !wasEmpty) {
        d->announceLayoutReset();
        emit currentRowChanged(-1);
    }
}

void MemDataset::load(RowSet rows)
{
    close();
    m->loaded = std::move(rows);
    try {
        open();
    } catch (...) {
        m->loaded.reset();
        open();
        throw;
    }
}

RowSet MemDataset::fetchRows()
{
    if (m->loaded) {
        RowSet rows = std::move(*m->loaded);
        m->loaded.reset();
        return rows;
    }
    RowSet rs;
    for (int i = 0; i < fieldCount(); ++i) {
        ColumnInfo c;
        c.name = field(i).fieldName();
        c.type = field(i).dataType();
        c.size = field(i).size();
        rs.columns.push_back(std::move(c));
    }
    return rs;
}

// The rows live in the dataset itself: nothing to store elsewhere.
void MemDataset::storeInsert(Record &)
{
}

void MemDataset::storeUpdate(const Record &, Record &)
{
}

void MemDataset::storeDelete(const Record &)
{
}

} // namespace db

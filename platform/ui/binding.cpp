#include "binding.h"
#include "binding_p.h"

#include "platform/db/dataset.h"

#include <QObject>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

std::vector<detail::PendingEdit *> &pendingEdits()
{
    static std::vector<detail::PendingEdit *> edits;
    return edits;
}

} // namespace

namespace detail {

void registerPendingEdit(PendingEdit *edit)
{
    pendingEdits().push_back(edit);
}

void unregisterPendingEdit(PendingEdit *edit)
{
    auto &edits = pendingEdits();
    edits.erase(std::remove(edits.begin(), edits.end(), edit), edits.end());
}

} // namespace detail

bool canModify(const db::Dataset *dataset)
{
    if (!dataset)
        return false;
    // A plain query is read-only; live queries and in-memory tables write.
    if (qobject_cast<const db::LiveQuery *>(dataset))
        return true;
    return !qobject_cast<const db::Query *>(dataset);
}

bool updateRecord(db::Dataset *dataset)
{
    if (!dataset)
        return true;
    bool ok = true;
    // Committing may run change handlers that create or destroy controls:
    // work on a copy and skip the ones that went away meanwhile.
    const std::vector<detail::PendingEdit *> edits = pendingEdits();
    for (detail::PendingEdit *edit : edits) {
        const auto &live = pendingEdits();
        if (std::find(live.begin(), live.end(), edit) == live.end())
            continue;
        if (edit->pendingDataset() == dataset && !edit->commitPending())
            ok = false;
    }
    return ok;
}

} // namespace ui

#pragma once

namespace db {
class Dataset;
}

namespace ui::detail {

// A bound control that may hold typed text not yet stored in its field.
class PendingEdit
{
public:
    virtual db::Dataset *pendingDataset() const = 0;
    // Stores the text; false when it did not convert (already reported).
    virtual bool commitPending() = 0;

protected:
    ~PendingEdit() = default;
};

void registerPendingEdit(PendingEdit *edit);
void unregisterPendingEdit(PendingEdit *edit);

} // namespace ui::detail

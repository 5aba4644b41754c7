#pragma once

namespace db {
class Dataset;
}

namespace ui {

// True when rows of the dataset can be inserted, changed and deleted
// (read-only queries cannot).
bool canModify(const db::Dataset *dataset);

// Stores the text still being typed into every bound control of the dataset
// (bound edits, an open grid cell editor) into its field. Posting code that
// may run while the focus is still in such a control (a shortcut, a
// navigator button that takes no focus) calls this first. False when a text
// did not convert; the error has then been shown and the field is unchanged.
bool updateRecord(db::Dataset *dataset);

} // namespace ui

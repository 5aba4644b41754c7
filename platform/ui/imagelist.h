#pragma once

#include <QIcon>
#include <QList>

namespace ui {

// A list of 16×16 images that actions and buttons refer to by index.
class ImageList
{
public:
    static constexpr int Size = 16;

    ImageList() = default;
    // n distinct simple pictures drawn in code (shapes and colours vary with
    // the index), so windows have images without image files.
    static ImageList standard(int n);
    // One picture of the standard set.
    static QIcon standardIcon(int index);

    int count() const { return int(m_icons.size()); }
    QIcon icon(int index) const; // a null icon for an index out of range
    int add(const QIcon &icon);  // returns the new index
    void clear() { m_icons.clear(); }

private:
    QList<QIcon> m_icons;
};

} // namespace ui

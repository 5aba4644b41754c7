#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

namespace ui {

// A status bar made of fixed panels, left to right, each showing one text.
class PanelStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    enum class Bevel { None, Lowered, Raised };

    explicit PanelStatusBar(QWidget *parent = nullptr);

    // Appends a panel of the given width in pixels; returns its index.
    int addPanel(int width, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                 Bevel bevel = Bevel::Lowered);
    int panelCount() const { return int(m_panels.size()); }
    void setPanelText(int index, const QString &text);
    QString panelText(int index) const; // empty for an index out of range
    QLabel *panel(int index) const;

private:
    QList<QLabel *> m_panels;
};

} // namespace ui

#pragma once

#include <QObject>

namespace ui {

// While it exists, every mouse-wheel event of the application becomes a key
// press of Up (wheel turned away from the user, angleDelta().y() > 0) or Down
// (otherwise) sent to the focused widget, or to the widget under the mouse
// when nothing has the focus; the wheel event itself is swallowed. So the
// focused grid or list moves one line per notch.
class WheelToArrowHook final : public QObject
{
    Q_OBJECT
public:
    WheelToArrowHook();
    ~WheelToArrowHook() override;
    WheelToArrowHook(const WheelToArrowHook &) = delete;
    WheelToArrowHook &operator=(const WheelToArrowHook &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace ui

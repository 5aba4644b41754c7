#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QScreen;
class QSettings;
class QWidget;

namespace ui {

// Fits a window to the screen it opens on and remembers how the user left it.
//
// Attached to a top-level window, it acts at the window's first show: the
// remembered size (else the window's own size) is cut to the available area
// of the window's screen, and the window goes to its remembered place when
// that place is still on an available screen, else it is centred. Attached to
// a widget inside a window (a list in a console pane) only the inner states
// are kept. Inner states are the splitters' states and the grids' column
// widths (a DBGrid's by field name, any other view's header state), of the
// children that have an object name and no WindowState of their own nearer.
//
// Everything is saved when the widget hides or closes, under
// "windows/<key>" of the settings the provider gives; without a provider
// (tests, programs that keep nothing) windows are still fitted and centred,
// and nothing is remembered.
class WindowState final : public QObject
{
    Q_OBJECT
public:
    using SettingsProvider = std::function<std::unique_ptr<QSettings>()>;

    // The key defaults to the widget's object name, else its class name.
    static WindowState *attach(QWidget *widget, const QString &key = QString());
    static WindowState *of(const QWidget *widget);

    static void setSettingsProvider(SettingsProvider provider);
    static std::unique_ptr<QSettings> settings(); // null without a provider

    QString key() const { return m_key; }
    void restore();
    void save() const;

    // A size that fits inside the available area once the frame is added;
    // never larger than wanted.
    static QSize fittedSize(QSize wanted, QSize frameExtra, const QRect &available, QSize minimum);
    // Where a window whose frame was last at `saved` goes now: there when an
    // available screen still holds its title (moved fully onto that screen),
    // else nowhere (an invalid rect).
    static QRect placeOnScreens(const QRect &saved, const QList<QRect> &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowState(QWidget *widget, const QString &key);
    void restoreWindowGeometry();
    QScreen *screen() const;

    QWidget *m_widget;
    QString m_key;
    bool m_restored = false;
};

} // namespace ui

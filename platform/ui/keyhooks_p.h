#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>

#include <functional>

namespace ui::detail {

// Runs a control's key-down and key-press hooks on one key event. A hook that
// sets the key or character to 0 discards the event; one that changes it has
// the changed key delivered to the receiver in place of the original.
class KeyHooks
{
public:
    std::function<void(int &key, Qt::KeyboardModifiers modifiers)> keyDown;
    std::function<void(QChar &ch)> keyPress;

    // True when the original event must not be processed further (discarded
    // or replaced; it has been accepted).
    bool apply(QObject *receiver, QKeyEvent *event)
    {
        if (m_replaying)
            return false;
        int key = event->key();
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if (keyDown) {
            keyDown(key, modifiers);
            if (key == 0)
                return discard(event);
        }
        QString text = event->text();
        // Delete types no character; Backspace, Enter and Esc do (as the
        // controls' users expect from key-press handlers).
        if (keyPress && !text.isEmpty() && text.at(0) != QChar(0x7f)) {
            QChar ch = text.at(0);
            keyPress(ch);
            if (ch.isNull())
                return discard(event);
            text[0] = ch;
        }
        if (key == event->key() && text == event->text())
            return false;
        QKeyEvent replacement(event->type(), key, modifiers, text, event->isAutoRepeat(),
                              ushort(event->count()));
        m_replaying = true;
        QCoreApplication::sendEvent(receiver, &replacement);
        m_replaying = false;
        event->accept();
        return true;
    }

private:
    static bool discard(QKeyEvent *event)
    {
        event->accept();
        return true;
    }

    bool m_replaying = false;
};

} // namespace ui::detail

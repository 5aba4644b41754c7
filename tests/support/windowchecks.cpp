/*
 * Checks a Qt window from inside a running gtest test and reports problems as test failures naming
 * the widget or text concerned. One walk over the window's descendants picks the controls a user
 * deals with, and the checks for size, accessible names, label buddies and mnemonics start from
 * that list. Label checks also look up the labels themselves, and geometry is compared in the
 * window's own coordinates. The checks share no state, so their order is free.
 */
#include "tests/support/windowchecks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolBar>

#include <gtest/gtest.h>

namespace spatest {

namespace {

std::string describe(const QWidget *w)
{
    return std::string(w->metaObject()->className()) + ' ' + w->objectName().toStdString();
}

// Maps the widget's top left corner through its parents, so widgets in different containers can be
// compared. The widget must be a descendant of the window.
QRect areaIn(QWidget *window, QWidget *w)
{
    return QRect(w->mapTo(window, QPoint()), w->size());
}

bool isEdit(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w);
}

// The letter after a single '&' ("&&" is a literal ampersand), or none.
QList<QChar> mnemonicsOf(const QString &text)
{
    // "Save && E&xit" gives only x: the pair is stepped over whole, so its second '&' can't start
    // a mnemonic. Letters are lowercased so that "&S" and "&s" count as the same key.
    QList<QChar> letters;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            letters << text[i + 1].toLower();
        ++i;
    }
    return letters;
}

} // namespace

QList<QWidget *> userControls(QWidget *window)
{
    QList<QWidget *> found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the widget would show if the window did, so the window need not
        // be on screen. Controls on a hidden page are skipped.
        if (!w->isVisibleTo(window) || qobject_cast<QHeaderView *>(w))
            continue;
        bool inView = false;
        // The walk starts at the parent, so a combo box itself is kept while the line edit inside
        // it is dropped.
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            inView = inView || qobject_cast<QAbstractItemView *>(p) || qobject_cast<QComboBox *>(p)
                  || qobject_cast<QAbstractSpinBox *>(p);
        if (inView)
            continue;
        if (qobject_cast<QAbstractButton *>(w) || isEdit(w) || qobject_cast<QAbstractItemView *>(w)
            || qobject_cast<QToolBar *>(w))
            found << w;
    }
    return found;
}

void expectFitsSmallScreen(QWidget *window)
{
    // A fixed window can't shrink, so its actual size counts. Otherwise the larger of the layout's
    // minimum and the set minimum counts, which may reach 1084 by 560 once the frame is taken off.
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QSize least = fixed ? window->size() : window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width() + WindowFrame.width(), SmallScreen.width()) << (fixed ? "fixed" : "least") << " width";
    EXPECT_LE(least.height() + WindowFrame.height(), SmallScreen.height())
        << (fixed ? "fixed" : "least") << " height";
    for (QWidget *w : userControls(window))
        EXPECT_TRUE(window->rect().contains(areaIn(window, w))) << describe(w) << " lies outside the window";
}

void expectAccessibleNames(QWidget *window)
{
    const QList<QWidget *> all = userControls(window);
    // Without this, a window with no controls would pass unexamined.
    ASSERT_FALSE(all.isEmpty());
    for (QWidget *w : all) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        // ASSERT leaves the function here, since the next line needs the interface; a poor name
        // only records a failure and the loop goes on.
        ASSERT_NE(face, nullptr) << describe(w);
        const QString name = face->text(QAccessible::Name).trimmed();
        // "..." and "<" say nothing to someone who cannot see the button.
        const bool says = !name.isEmpty() && name.contains(QRegularExpression(QStringLiteral("\\w")));
        EXPECT_TRUE(says) << describe(w) << ": \"" << name.toStdString() << "\"";
    }
}

void expectLabelBuddies(QWidget *window)
{
    QList<QWidget *> edits;
    for (QWidget *w : userControls(window)) {
        if (isEdit(w))
            edits << w;
    }
    // A label that is another label's buddy shows a value ("Korisnik:" "ana"),
    // it names nothing.
    QList<QWidget *> values;
    for (QLabel *label : window->findChildren<QLabel *>())
        values << label->buddy();
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->text().trimmed().isEmpty() || values.contains(label))
            continue;
        const QRect l = areaIn(window, label);
        for (QWidget *edit : std::as_const(edits)) {
            const QRect e = areaIn(window, edit);
            // The vertical ranges must overlap and the gap stay under 40 pixels: a label ending at
            // x 89 beside an edit starting at 100 has a gap of 11.
            const bool leftOf = l.right() <= e.left() && e.left() - l.right() < 40 && l.top() < e.bottom()
                             && e.top() < l.bottom();
            const bool above = l.bottom() <= e.top() && e.top() - l.bottom() < 12 && qAbs(l.left() - e.left()) < 12;
            if (leftOf || above) {
                EXPECT_NE(label->buddy(), nullptr)
                    << "label \"" << label->text().toStdString() << "\" beside " << describe(edit);
                // One neighbouring edit is enough, so a label is reported at most once.
                break;
            }
        }
    }
}

void expectUniqueMnemonics(QWidget *window)
{
    QMap<QChar, QString> taken; // letter -> the text that has it
    auto take = [&](const QString &text, QWidget *w) {
        const QList<QChar> letters = mnemonicsOf(text);
        // No letter is accepted here, because a label with a buddy may lack one; push buttons are
        // tested for that before the call.
        EXPECT_LE(letters.size(), 1) << describe(w) << ": \"" << text.toStdString() << "\"";
        for (QChar letter : letters) {
            EXPECT_FALSE(taken.contains(letter))
                << "'" << QString(letter).toStdString() << "' in \"" << text.toStdString() << "\" and \""
                << taken.value(letter).toStdString() << "\"";
            taken.insert(letter, text);
        }
    };
    for (QWidget *w : userControls(window)) {
        // Other buttons, such as check boxes and tool buttons, are not checked for mnemonics.
        auto *button = qobject_cast<QPushButton *>(w);
        if (!button)
            continue;
        const QString text = button->text();
        if (!text.contains(QRegularExpression(QStringLiteral("\\w"))))
            continue; // a sign ("...") is reached through its accessible name
        EXPECT_FALSE(mnemonicsOf(text).isEmpty()) << describe(w) << ": \"" << text.toStdString() << "\"";
        take(text, w);
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->isVisibleTo(window) && label->buddy())
            take(label->text(), label);
    }
}

} // namespace spatest

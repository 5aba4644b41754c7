#pragma once

#include "platform/ui/translations.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;

namespace console {

// The user guide of a language: guide.md (Serbian) or guide.en.md (English)
// in doc/spa-console under the first of the data folders that has it; else
// the one in `sourceDocs` (the source tree's docs folder) when it is there.
QString findUserGuide(const QStringList &dataDirs, const QString &sourceDocs, ui::Language language);
// The guide of the interface's language: the data folders are
// <prefix>/share beside the program's bin folder, then the system's, with
// the source tree's docs folder last (a console run from a build folder).
QString userGuidePath(ui::Language language = ui::currentLanguage());

// A heading's anchor as the guide's own links name it: lower case, letters,
// digits, '-' and '_' kept, spaces as '-', everything else left out.
QString headingAnchor(const QString &heading);

// Where F1 opens the guide: the heading of each window (or pane) by its
// objectName, in the Serbian and the English guide (anchors in UTF-8). A new
// window adds a row.
struct HelpSection
{
    const char *objectName;
    const char *serbian;
    const char *english;
};
const std::vector<HelpSection> &helpSections();
// The section for a widget: the row of the widget or of the nearest of its
// parents that has one; empty when none has.
QString helpAnchorFor(const QWidget *widget, ui::Language language = ui::currentLanguage());

// The guide in a window of its own: the contents (the guide's headings) on
// the left over a search field, the guide with its pictures on the right.
// Links inside the guide move within it; outside ones go to the desktop.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows the guide file; false when it cannot be read.
    bool load(const QString &guideFile);
    QString guideFile() const { return m_file; }
    // Scrolls to the heading with the anchor; false when there is none.
    bool showSection(const QString &anchor);
    // The anchor of the heading whose section is at the top of the view.
    QString sectionInView() const;
    // The headings' anchors, in the guide's order.
    QStringList anchors() const;

    // Finds the text after the current place, from the top again at the end;
    // false (and a note under the field) when the guide does not hold it.
    bool find(const QString &text);

    QTextBrowser *browser() const { return m_browser; }
    QTreeWidget *contents() const { return m_contents; }
    QLineEdit *searchField() const { return m_search; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContents();
    void fitPictures();
    void followLink(const QUrl &url);

    QString m_file;
    QTextBrowser *m_browser = nullptr;
    QTreeWidget *m_contents = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_searchNote = nullptr;
    std::vector<std::pair<QString, int>> m_headings; // anchor, position in the document
    QHash<QString, QSize> m_pictureSizes;            // by the picture's name, as its file has it
};

} // namespace console

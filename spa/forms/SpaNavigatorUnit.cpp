#include "spa/forms/SpaNavigatorUnit.h"

#include "platform/ui/backgroundload.h"
#include "platform/ui/dialogs.h"

#include "platform/db/dataset.h"
#include "platform/ui/valuelisteditor.h"
#include "platform/ui/windowstate.h"
#include "spa/SpaRegistration.h"
#include "spa/SpaResourceString.h"
#include "spa/data/SpaDMUnit.h"
#include "spa/host/interfaces.h"
#include "spa/host/records.h"
#include "spa/host/routines.h"

#include <QDate>
#include <QLabel>
#include <QVBoxLayout>
#include <QDateTime>
#include <QStringList>
#include <QTime>

namespace {

const QString KeyNumber = QStringLiteral("number");
const QString KeyDateFrom = QStringLiteral("datefrom");
const QString KeyDateTo = QStringLiteral("dateto");
const QString KeyPartner = QStringLiteral("partner");
const QString KeyComment = QStringLiteral("comment");


const QString ListSort = QStringLiteral("documentdatetime DESC, spadocumentid DESC");

// A typed or chosen day ("yyyy-mm-dd", also without leading zeros) at the
// given time of day. Text that is no date gives NULL, so the bound matches
// no work order (the database would read such text as the zero date, and a
// from-date of nonsense would then list everything).
QVariant dayBound(const QString &text, QTime time)
{
    const QString day = text.trimmed();
    QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(day, QStringLiteral("yyyy-M-d"));
    if (!date.isValid())
        return {};
    return QDateTime(date, time);
}

// The LIKE conditions name "!" as their escape character. The server's
// default one, the backslash, would make a typed "\" escape the character
// after it. Writing ESCAPE '\\' instead fails under NO_BACKSLASH_ESCAPES,
// and servers differ in their default under that mode, so a character
// without meaning in string literals gives the same matches everywhere.
const QString LikeEscape = QStringLiteral(" ESCAPE '!'");

// A LIKE pattern matching from the beginning: only a trailing "%" is added,
// so "%" and "_" typed by the user keep their meaning as wildcards, while a
// typed escape character is doubled to stand for itself. Every other
// character, the backslash included, matches only itself.
QString prefixPattern(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size() + 1);
    for (const QChar c : text) {
        if (c == u'!')
            pattern += u'!';
        pattern += c;
    }
    return pattern + u'%';
}

} // namespace

TSpaNavigatorForm::TSpaNavigatorForm(QWidget *owner)
    : host::TCustomNavigatorForm(owner)
{
    setObjectName(QStringLiteral("SpaNavigatorForm"));
    for (const QString &key : {KeyNumber, KeyDateFrom, KeyDateTo, KeyPartner, KeyComment})
        SearchVLE->addRow(key);
    SearchVLE->setAccessibleName(tr("Uslovi pretrage"));
    SearchNoticeLabel = new QLabel(this);
    SearchNoticeLabel->setObjectName(QStringLiteral("SearchNoticeLabel"));
    SearchNoticeLabel->setWordWrap(true);
    SearchNoticeLabel->hide();
    // Between the search values and the row of "Traži", which keeps its
    // place at the bottom.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        column->insertWidget(1, SearchNoticeLabel);
    // The search grid's column widths, as the user left them.
    ui::WindowState::attach(this);
    connect(SearchVLE, &ui::ValueListEditor::editButtonClicked, this, ui::guard([this] { SearchVLEEditButtonClick(); }));
}

TSpaNavigatorForm::~TSpaNavigatorForm() = default;

void TSpaNavigatorForm::SetSearchProps()
{
    SearchVLE->setCaption(KeyNumber, LoadResString(_SPA_NUMBER));
    SearchVLE->setCaption(KeyDateFrom, LoadResString(_SPA_DATE_FROM));
    SearchVLE->setCaption(KeyDateTo, LoadResString(_SPA_DATE_TO));
    SearchVLE->setCaption(KeyPartner, LoadResString(_SPA_PARTNER));
    SearchVLE->setCaption(KeyComment, LoadResString(_SPA_COMMENT));
    for (const QString &key : {KeyDateFrom, KeyDateTo, KeyPartner})
        SearchVLE->setEllipsis(key, true);
    host::TCustomNavigatorForm::SetSearchProps();
}

void TSpaNavigatorForm::SearchVLEEditButtonClick()
{
    const QString key = SearchVLE->currentKey();
    if (key == KeyDateFrom || key == KeyDateTo) {
        // The chooser starts at today, not at the date already in the row.
        QDate chosen;
        if (host::GetDate(QDate::currentDate(), chosen))
            SearchVLE->setValue(key, chosen.toString(QStringLiteral("yyyy-MM-dd")));
    } else if (key == KeyPartner) {
        // Without the partner module the chooser is simply not there; the
        // name can still be typed.
        auto partners = host::getModule<host::IPartnerModule>(GlobalConsole.get());
        if (!partners)
            return;
        host::TPartnerDesc partner;
        if (partners->SelectPartner(partner))
            SearchVLE->setValue(KeyPartner, partner.Name);
    }
}

QString TSpaNavigatorForm::ParseSQL(db::Params &params)
{
    QStringList conditions;
    // An empty value adds nothing; any other value, blanks only included,
    // adds its condition.
    const auto add = [&](const QString &key, const QString &condition, const QVariant &bound) {
        if (SearchVLE->value(key).isEmpty())
            return;
        conditions << condition;
        params.set(key, bound);
    };
    add(KeyNumber, QStringLiteral("sd.number LIKE :number") + LikeEscape,
        prefixPattern(SearchVLE->value(KeyNumber)));
    add(KeyDateFrom, QStringLiteral("sd.documentdatetime >= :datefrom"),
        dayBound(SearchVLE->value(KeyDateFrom), QTime(0, 0, 0)));
    add(KeyDateTo, QStringLiteral("sd.documentdatetime <= :dateto"),
        dayBound(SearchVLE->value(KeyDateTo), QTime(23, 59, 59)));
    add(KeyPartner, QStringLiteral("p.name LIKE :partner") + LikeEscape,
        prefixPattern(SearchVLE->value(KeyPartner)));
    add(KeyComment, QStringLiteral("sd.comment LIKE :comment") + LikeEscape,
        prefixPattern(SearchVLE->value(KeyComment)));
    if (conditions.isEmpty())
        return TSpaDM::SpaDocumentListSql();
    return TSpaDM::SpaDocumentListSql() + QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
}

void TSpaNavigatorForm::FindButtonClick()
{
    host::TCustomNavigatorForm::FindButtonClick();
    db::Params params;
    const QString sql = ParseSQL(params);
    // All work orders of a large database take a while: they are fetched
    // beside the interface. The list shows no rows meanwhile: those of the
    // earlier search would not be of the conditions now in the panel.
    db::LiveQuery *list = SpaDM->SpaDocumentZQ;
    list->close();
    SearchNoticeLabel->hide();
    const auto notice = [this](const QString &text) {
        SearchNoticeLabel->setText(text.arg(QString(FindButton->text()).remove(u'&')));
        SearchNoticeLabel->show();
    };
    db::Connection *connection = SpaDM->ZConnection();
    // Only the columns the list keeps, in its order: it takes the rows as
    // they come.
    const QStringList columns = list->rowColumns();
    db::RowSet rows;
    ui::BackgroundLoad::Outcome outcome;
    try {
        outcome = ui::BackgroundLoad::run(
            connection->params(), connection,
            [&](db::Connection &own) { rows = own.query(sql, params, columns); }, window());
    } catch (...) {
        notice(tr("Pretraga nije uspela, pa lista nema redova. Za novi pokušaj izaberite „%1“."));
        throw;
    }
    if (outcome == ui::BackgroundLoad::Outcome::Stopped) {
        notice(tr("Pretraga je prekinuta, pa lista nema redova. Za novi pokušaj izaberite „%1“."));
        return;
    }
    list->setSql(sql);
    list->params() = params;
    // The list's order set while it is closed: the rows are sorted once, as
    // they open, and the list window lays them out once.
    list->setSortedFields(ListSort);
    list->openWith(std::move(rows));
    list->first();
}

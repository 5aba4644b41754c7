#pragma once

// The host's own texts that modules show. Texts with "%s" take one argument
// through CmnFormat.

#include <QCoreApplication>
#include <QString>

namespace host {

// A host text: its Serbian source, translated in the user's language each
// time it is read, so a text read after the translators are installed
// follows them.
struct HostText
{
    const char *source;
    operator QString() const { return QCoreApplication::translate("HostTexts", source); }
};

inline constexpr HostText _CMN_NO_MODULE{QT_TRANSLATE_NOOP("HostTexts", "Modul \"%s\" nije dostupan.")};
inline constexpr HostText _CMN_FIELD_REQUIRED_ERR{QT_TRANSLATE_NOOP("HostTexts", "Polje \"%s\" mora imati vrednost.")};
inline constexpr HostText _CMN_FIELD_INVALIDE_ERR{QT_TRANSLATE_NOOP("HostTexts", "Polje \"%s\" nema ispravnu vrednost.")};
inline constexpr HostText _CMN_DELETE_CONFIRM{QT_TRANSLATE_NOOP("HostTexts", "Da li želite da obrišete izabrani zapis?")};
inline constexpr HostText _CMN_SAVE_CHANGES_PROMT{QT_TRANSLATE_NOOP("HostTexts", "Sačuvati izmene?")};
// The print wizard's name is the key the console knows it by, not a text.
inline const QString _CMN_PRINT_WIZ_NAME = QStringLiteral("Štampa");
// The same for the wizard that exports the active grid to a CSV file.
inline const QString _CMN_EXPORT_WIZ_NAME = QStringLiteral("CSV");
inline constexpr HostText _CMN_MOD_PARTNER_NAME{QT_TRANSLATE_NOOP("HostTexts", "Partneri")};
inline constexpr HostText _CMN_MOD_PRODUCT_NAME{QT_TRANSLATE_NOOP("HostTexts", "Proizvodi")};
inline constexpr HostText _CMN_MOD_HR_RES_NAME{QT_TRANSLATE_NOOP("HostTexts", "Zaposleni")};
inline constexpr HostText _CMN_MOD_SECURITY_NAME{QT_TRANSLATE_NOOP("HostTexts", "Sigurnost")};

// The text with its first "%s" replaced by arg. Only that placeholder is
// touched, so an argument holding "%s" or "%1" is shown as it is.
QString CmnFormat(const QString &text, const QString &arg);

} // namespace host

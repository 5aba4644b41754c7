#pragma once

// The host's own texts that modules show. Texts with "%s" take one argument
// through CmnFormat.

#include <QString>

namespace host {

inline const QString _CMN_NO_MODULE = QStringLiteral("Modul \"%s\" nije dostupan.");
inline const QString _CMN_FIELD_REQUIRED_ERR = QStringLiteral("Polje \"%s\" mora imati vrednost.");
inline const QString _CMN_FIELD_INVALIDE_ERR = QStringLiteral("Polje \"%s\" nema ispravnu vrednost.");
inline const QString _CMN_DELETE_CONFIRM = QStringLiteral("Da li želite da obrišete izabrani zapis?");
inline const QString _CMN_SAVE_CHANGES_PROMT = QStringLiteral("Sačuvati izmene?");
inline const QString _CMN_PRINT_WIZ_NAME = QStringLiteral("Štampa");
inline const QString _CMN_MOD_PARTNER_NAME = QStringLiteral("Partneri");
inline const QString _CMN_MOD_PRODUCT_NAME = QStringLiteral("Proizvodi");
inline const QString _CMN_MOD_HR_RES_NAME = QStringLiteral("Zaposleni");
inline const QString _CMN_MOD_SECURITY_NAME = QStringLiteral("Sigurnost");

// The text with its first "%s" replaced by arg. Only that placeholder is
// touched, so an argument holding "%s" or "%1" is shown as it is.
QString CmnFormat(const QString &text, const QString &arg);

} // namespace host

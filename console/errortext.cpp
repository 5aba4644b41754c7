#include "console/errortext.h"

#include "platform/db/errors.h"
#include "spa/host/customdm.h"

namespace console {

std::optional<QString> errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::SilentAbort &) {
        return std::nullopt;
    } catch (const db::DatabaseError &e) {
        return QStringLiteral("Greška baze podataka %1: %2").arg(e.number()).arg(e.text());
    } catch (const host::ValidationError &e) {
        return e.message();
    } catch (const db::ConversionError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Nepoznata greška.");
    }
}

QString errorText(std::exception_ptr error)
{
    return errorMessage(error).value_or(QStringLiteral("Operacija je prekinuta."));
}

} // namespace console

#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace db {
class DatabaseError;
}

namespace ui {

// What the user reads about a failure: one sentence saying what happened and
// what to do, and the technical details (for a database error the server's
// number, SQL state and text) shown apart from it.
struct ErrorDescription
{
    QString text;
    QString details;
};

// The sentence for a database error: a registered sentence source's when it
// gives one, else by its number.
QString databaseErrorSentence(const db::DatabaseError &error);

// A module's own sentences for the refusals its server rules signal (an
// empty text: not one of its refusals). Registered while the module is
// loaded; the id removes it again.
using ErrorSentenceSource = std::function<QString(const db::DatabaseError &)>;
int addErrorSentenceSource(ErrorSentenceSource source);
void removeErrorSentenceSource(int id);
// Any exception; nothing for db::SilentAbort, which stops an operation
// without a message. Other errors whose text is already meant for the user
// (validation, conversion) keep it and have no details.
std::optional<ErrorDescription> describeError(std::exception_ptr error);

} // namespace ui

#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace console {

// The text the general error display shows for an exception: a database
// error with its number and the server's text, a validation or conversion
// error with its message, any other std::exception with what(). Nothing for
// db::SilentAbort, which stops an operation without a message.
std::optional<QString> errorMessage(std::exception_ptr error);

// errorMessage() for places that need a text even for a silent abort.
QString errorText(std::exception_ptr error);

} // namespace console

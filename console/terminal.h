#pragma once

#include <QString>

#include <optional>

namespace console {

// Passwords for the commands that run without a window, never from the
// command line.

// True when standard input is a terminal (a person types there).
bool standardInputIsTerminal();

// Writes `prompt` to standard error and reads one line from standard input
// (a terminal) without showing what is typed. The terminal's echo comes
// back also when the program is ended meanwhile (Ctrl+C). Empty when the
// input ends first.
std::optional<QString> readHiddenLine(const QString &prompt);

// The first line of standard input (not a terminal) or of a file, without
// its line break. Empty when there is none; a file that cannot be read
// gives nothing and `error` says why.
std::optional<QString> readFirstLine(const QString &file, QString *error);
std::optional<QString> readFirstLineOfStandardInput();

} // namespace console

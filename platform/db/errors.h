#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// A failure reported by the database server or the client library. Carries the
// server's error number, SQLSTATE and message text.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(unsigned number, QString sqlState, QString text);

    unsigned number() const { return m_number; }
    QString sqlState() const { return m_sqlState; }
    QString text() const { return m_text; }

    // CR_SERVER_GONE_ERROR (2006), CR_SERVER_LOST (2013) and friends: the
    // connection is unusable until it is reopened. A cluster node that has
    // lost the cluster's majority (1047, SQLSTATE 08S01) counts too: it
    // refuses reads and writes until it is back, and another node may serve,
    // and so does one whose commit failed as it left the cluster (1180): the
    // cluster may have stored that commit all the same.
    bool isConnectionLost() const;
    // The server reports the body of a trigger it loads as not parseable
    // (1710, 1711, or 1064 naming a trigger). A cluster node's connection
    // sometimes does so for a sound trigger, and then keeps doing so.
    bool isTriggerLoadFailure() const;
    // The server cannot serve now (not reachable, shutting down, too many
    // connections, or a cluster node that is not ready): another server of
    // a list may.
    bool isServerUnavailable() const;

private:
    unsigned m_number;
    QString m_sqlState;
    QString m_text;
};

// A connection over the network that could not be made secure. The number,
// SQL state and text are the client library's.
class TlsError : public DatabaseError
{
public:
    enum class Reason {
        NotOffered,  // the server offers no TLS and unencrypted use is not allowed
        Certificate, // TLS failed: the certificate is not trusted or not for this host
    };
    TlsError(Reason reason, const DatabaseError &error);
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The connection was lost while the server was committing: the client
// cannot tell whether the transaction was stored. Counts as a lost
// connection; the user is told to look before saving again.
class CommitOutcomeUnknown : public DatabaseError
{
public:
    explicit CommitOutcomeUnknown(const DatabaseError &error)
        : DatabaseError(error)
    {
    }
};

// A step that stops the operation it is part of without a message (a veto from
// an event handler). Callers catch it and leave the operation; the general
// error display ignores it.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "operation aborted"; }
};

// A value that cannot be converted to the type asked for (for example text that
// is not a number assigned to a numeric field).
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Misuse of the data layer by its caller (a field that does not exist, a post
// while browsing, ...). A programming error, but still reported, never a crash.
class UsageError : public std::logic_error
{
public:
    explicit UsageError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace db

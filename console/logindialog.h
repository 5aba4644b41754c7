#pragma once

#include <QDialog>

class QLineEdit;

namespace console {

// Asks the password of a configured server's user. The password field masks
// what is typed; the text lives only in this dialog and the caller's memory.
class LoginDialog final : public QDialog
{
    Q_OBJECT
public:
    LoginDialog(const QString &user, const QString &server, QWidget *parent = nullptr);

    QString password() const;

private:
    QLineEdit *m_password;
};

} // namespace console

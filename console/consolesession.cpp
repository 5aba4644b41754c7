#include "console/consolesession.h"

#include "console/console.h"
#include "console/consoleapplication.h"
#include "console/demomonth.h"
#include "console/embeddeddatabase.h"
#include "console/errortext.h"
#include "console/mainwindow.h"
#include "console/moduleloader.h"
#include "console/modules/siblingmodules.h"
#include "console/schemaversions.h"
#include "console/securitymodule.h"
#include "console/startfailuredialog.h"

#include "platform/db/privateserver.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QListWidget>

#include <cstdio>
#include <exception>

namespace console {

namespace {

// Shows an error from a start-up step; the console comes up regardless.
template<class Step>
bool guarded(Step &&step)
{
    try {
        step();
        return true;
    } catch (...) {
        showError(std::current_exception());
        return false;
    }
}

} // namespace

ConsoleSession::ConsoleSession(ConsoleOptions options, DatabaseConfig database)
    : m_options(std::move(options))
    , m_database(std::move(database))
{
}

ConsoleSession::~ConsoleSession()
{
    shutdown();
}

bool ConsoleSession::start()
{
    if (!m_database.configured && !startDatabase())
        return false;

    m_security = host::makeRef<SecurityModule>(m_database.params, m_database.configured, nullptr);
    m_siblings = std::make_unique<SiblingModules>(m_security->GetConnection());
    m_security->setUsers(m_siblings.get());
    m_security->setOnConnected([this] { prepareDatabase(); });
    // After a lost connection the next action may go to another server of
    // the list: the status line says which one (once the action is done).
    QObject::connect(m_security->GetConnection(), &db::Connection::connected, m_security->GetConnection(),
                     [this] { showStatus(); }, Qt::QueuedConnection);

    m_console = host::makeRef<Console>();
    m_console->addModule(host::ISecurityModule::IID, m_security.get());
    SiblingModules *siblings = m_siblings.get();
    m_console->addModuleSource([siblings](const QUuid &iid, host::IInterface **out) {
        return siblings->getModule(iid, out);
    });
    QString pdf = m_options.printPdf;
    if (pdf.isEmpty())
        pdf = qEnvironmentVariable("SPA_PRINT_PDF");
    m_console->printWizard().setPdfPath(pdf);

    m_loader = std::make_unique<ModuleLoader>(m_console.get());
    m_window = std::make_unique<MainWindow>(m_console.get(), m_loader.get());
    MainWindow *window = m_window.get();
    m_console->setActiveGridChanged([window] { window->updateCommands(); });
    QObject::connect(window, &MainWindow::loginRequested, window, [this] { login(); });
    m_siblings->setDialogParent(window);

    loadModules();
    if (terminationSignal())
        return false;
    m_window->show();
    login();
    if (terminationSignal())
        return false;
    m_window->showModules();
    return terminationSignal() == 0;
}

int ConsoleSession::exec()
{
    int code = 0;
    if (start()) {
        announceMainWindow(m_window.get());
        code = QCoreApplication::exec();
    }
    else if (!terminationSignal())
        code = kQuitAfterFailedStart;
    shutdown();
    return code;
}

void ConsoleSession::login()
{
    // On the embedded default the administrator prepares the database and
    // the working account first; the session never works as administrator.
    if (m_embedded && !m_security->isLoggedIn() && !guarded([this] { prepareEmbedded(); })) {
        showStatus();
        if (m_window)
            m_window->setLoggedIn(false);
        return;
    }
    guarded([this] { m_security->Login(); });
    showStatus();
    if (m_window)
        m_window->setLoggedIn(m_security->isLoggedIn());
}

// The private server, until it runs or the user gives up: each failure is
// one message with what happened, the server's own words and the choice to
// try again or to quit.
bool ConsoleSession::startDatabase()
{
    m_embedded = std::make_unique<EmbeddedDatabase>(m_options.dataDir);
    for (;;) {
        try {
            m_embedded->start();
            m_database.params = m_embedded->adminParams();
            m_database.params.user = QString::fromLatin1(kWorkingAccount);
            return true;
        } catch (...) {
            const StartFailure failure = describeStartFailure(std::current_exception(), m_embedded->dataDir());
            std::fprintf(stderr, "spa-console: %s\n%s\n", failure.text.toLocal8Bit().constData(),
                         failure.details.toLocal8Bit().constData());
            if (terminationSignal())
                return false;
            StartFailureDialog dialog(failure);
            if (ui::dialogs().execModal(dialog) != QDialog::Accepted || terminationSignal())
                return false;
        }
    }
}

void ConsoleSession::loadModules()
{
    if (!m_options.noModuleDirs) {
        for (const QString &dir : ModuleLoader::defaultModuleDirs())
            m_loader->loadDirectory(dir);
    }
    for (const QString &path : std::as_const(m_options.modulePaths))
        m_loader->loadModule(path);
    if (!m_loader->errors().isEmpty())
        ui::dialogs().message(ui::MessageKind::Error, m_loader->errors().join(QLatin1Char('\n')),
                              ui::Buttons::Ok);
}

// The schemas this console works with: the sibling tables first (the
// modules' tables refer to them), then each loaded module's own.
std::vector<SchemaComponent> ConsoleSession::schemaComponents() const
{
    std::vector<SchemaComponent> components{SiblingModules::schema()};
    for (const auto &module : m_loader->modules()) {
        if (!module->schema.steps.isEmpty())
            components.push_back(module->schema);
    }
    return components;
}

// Before each login on the embedded default, as the private server's
// administrator: the pending schema steps, the demo data and a month of
// work orders the first time, and the working account, whose parameters
// (with this run's password) the next login uses.
void ConsoleSession::prepareEmbedded()
{
    db::Connection admin;
    admin.open(m_embedded->adminParams());
    upgradeSchema(admin, schemaComponents());
    SiblingModules::loadDemoData(admin);
    // SPA_DEMO_MONTH=0 starts with the demo data but no month of work (a
    // walk-through that creates the first work order itself).
    if (qEnvironmentVariable("SPA_DEMO_MONTH") != QLatin1String("0"))
        fillDemoMonth(admin, QDate::currentDate());
    m_security->setLoginParams(m_embedded->prepareWorkingAccount(admin));
    m_security->setUserLogin(db::PrivateServer::osUserName());
    admin.close();
}

// After each login. A workstation runs no DDL: it reads the recorded schema
// versions, and a module whose schema is not the one it needs (or every
// module, when the sibling tables are not) is not started: one sentence
// says why and what to do.
void ConsoleSession::prepareDatabase()
{
    db::Connection &connection = *m_security->GetConnection();
    const std::map<QString, int> versions = readSchemaVersions(connection);
    QStringList problems;
    std::vector<const LoadedModule *> refused;
    const QString consoleProblem = schemaMismatch(SiblingModules::schema(), versions);
    m_schemaReady = consoleProblem.isEmpty();
    if (!m_schemaReady)
        problems << consoleProblem;
    for (const auto &module : m_loader->modules()) {
        const QString problem = module->schema.steps.isEmpty() ? QString() : schemaMismatch(module->schema, versions);
        if (!problem.isEmpty())
            problems << problem;
        if (!m_schemaReady || !problem.isEmpty())
            refused.push_back(module.get());
    }
    if (!refused.empty()) {
        // At a login from the menu the window lists the modules already.
        const bool listed = m_window && m_window->moduleList()->count() > 0;
        if (m_window)
            m_window->releaseModules();
        for (const LoadedModule *module : refused)
            m_loader->unloadModule(module);
        if (listed)
            m_window->showModules();
    }
    if (!problems.isEmpty()) {
        const QString text = problems.join(QLatin1Char('\n'));
        std::fprintf(stderr, "spa-console: %s\n", text.toLocal8Bit().constData());
        ui::dialogs().message(ui::MessageKind::Error, text, ui::Buttons::Ok);
    }
    showStatus();
}

void ConsoleSession::showStatus()
{
    if (!m_window)
        return;
    host::TUserDesc user;
    // The users table is read only once its schema is known to be right.
    if (m_security->isLoggedIn() && m_schemaReady && m_security->GetUser(user, false)) {
        const QString name = (user.FirstName + QLatin1Char(' ') + user.LastName).trimmed();
        m_window->setUserText(QCoreApplication::translate("ConsoleSession", "Korisnik: %1 (%2)").arg(name, m_security->loginName()));
    } else {
        m_window->setUserText(QCoreApplication::translate("ConsoleSession", "Korisnik: nije prijavljen"));
    }
    const db::ConnectionParams &params = m_security->connectionParams();
    const db::Connection &connection = *m_security->GetConnection();
    QString where;
    if (!m_database.configured)
        where = QCoreApplication::translate("ConsoleSession", "lokalni server");
    else if (!params.host.isEmpty())
        where = connection.server().isEmpty() ? params.host : connection.server();
    else
        where = params.socket;
    // Over the network the user sees whether the work travels encrypted.
    if (db::usesTls(params) && connection.isConnected()) {
        const QString cipher = connection.tlsCipher();
        where += QStringLiteral(", ")
            + (cipher.isEmpty() ? QCoreApplication::translate("ConsoleSession", "NEŠIFROVANA veza")
                                : QCoreApplication::translate("ConsoleSession", "šifrovano: %1").arg(cipher));
    }
    m_window->setDatabaseText(QCoreApplication::translate("ConsoleSession", "Baza: %1 (%2)").arg(params.database, where));
}

void ConsoleSession::shutdown()
{
    if (m_window) {
        m_window->releaseModules();
        m_window->hide();
    }
    if (m_console)
        m_console->SetActiveGrid(nullptr);
    // The window goes first: a module window still inside a pane must die
    // while the module's code is loaded.
    m_window.reset();
    m_loader.reset();
    m_console.reset();
    m_siblings.reset();
    if (m_security) {
        m_security->GetConnection()->close();
        m_security.reset();
    }
    if (m_embedded) {
        try {
            m_embedded->stop();
        } catch (...) {
            std::fprintf(stderr, "spa-console: %s\n",
                         errorText(std::current_exception()).toLocal8Bit().constData());
        }
        m_embedded.reset();
    }
}

} // namespace console

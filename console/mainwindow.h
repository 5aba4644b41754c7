#pragma once

#include "console/helpwindow.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QToolBar;

namespace console {

class Console;
class ModuleLoader;
struct LoadedModule;

// The console's main window: the list of loaded snap-ins and the navigator
// pane on the left, the viewer pane on the right, a menu and a tool bar with
// the console's commands and the current viewer's actions, and a status line
// with the user and the database.
//
// Switching to a snap-in hides the one before (Hide, HideNavigator), loads
// the new one's viewer on its first activation (Load), then shows its viewer
// and navigator in the panes (Show, ShowNavigator).
//
// While nobody is logged in no snap-in is activated (their viewers need the
// connection): the viewer pane says how to log in, and the "Prijava" command
// asks for the login (loginRequested). Once logged in, the chosen snap-in is
// activated as after a login at start.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(Console *console, ModuleLoader *loader, QWidget *parent = nullptr);
    ~MainWindow() override; // releaseModules()

    // Fills the module list from the loader and activates the first snap-in.
    void showModules();
    // Makes the snap-in at this place of the loader's list the current one.
    void activateModule(int index);
    int currentModule() const { return m_current; }

    // Takes the current snap-in's windows out of the panes and its actions
    // out of the menus; call before the modules are unloaded.
    void releaseModules();

    // Logged in: snap-ins are activated and "Prijava" is disabled. A window
    // starts logged in; logging out takes the current snap-in out of the panes.
    void setLoggedIn(bool loggedIn);
    bool isLoggedIn() const { return m_loggedIn; }

    // The status line: who is logged in, and to which database.
    void setUserText(const QString &text);
    void setDatabaseText(const QString &text);
    QString userText() const;
    QString databaseText() const;

    QWidget *viewerPane() const { return m_viewerPane; }
    QWidget *navigatorPane() const { return m_navigatorPane; }
    QListWidget *moduleList() const { return m_moduleList; }
    QAction *printAction() const { return m_print; }
    QAction *exportAction() const { return m_export; }
    QAction *loginAction() const { return m_login; }
    QMenu *actionsMenu() const { return m_actionsMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    QAction *aboutAction() const { return m_about; }
    QAction *aboutQtAction() const { return m_aboutQt; }
    QAction *guideAction() const { return m_guide; }

    // "O programu": the program's name, version and what it is, in a message.
    void showAbout();
    // "Uputstvo" and F1: the help window of the interface's language at the
    // section of the window (or pane) with the keyboard focus; a warning
    // when the guide is not installed. F1 in any of the console's windows
    // does the same for that window.
    void openUserGuide();
    HelpWindow *openHelpFor(QWidget *widget);
    HelpWindow *helpWindow() const { return m_help; }

    // Prints or exports the active grid, titled and named with what it
    // holds: its accessible name ("Radni nalozi"), else the current
    // snap-in's name.
    void printActiveGrid();
    void exportActiveGrid();
    QString activeGridTitle() const;
    // Follows the console's active grid (the print command needs one).
    void updateCommands();

signals:
    // The user chose "Prijava".
    void loginRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void createPanes();
    void deactivateCurrent();
    void showViewerActions(LoadedModule &module);
    void clearViewerActions();
    void updateEmptyViewer();
    LoadedModule *module(int index) const;

    Console *m_console;
    ModuleLoader *m_loader;
    int m_current = -1;
    bool m_loggedIn = true;

    QListWidget *m_moduleList = nullptr;
    QWidget *m_navigatorPane = nullptr;
    QWidget *m_viewerPane = nullptr;
    QLabel *m_emptyViewer = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_actionsMenu = nullptr;
    QMenu *m_modulesMenu = nullptr;
    QAction *m_print = nullptr;
    QAction *m_export = nullptr;
    QAction *m_login = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_about = nullptr;
    QAction *m_aboutQt = nullptr;
    QAction *m_guide = nullptr;
    QPointer<HelpWindow> m_help;
    QAction *m_viewerActionsStart = nullptr; // separator before the viewer's tool bar actions
    QList<QAction *> m_viewerActions;
    QLabel *m_userLabel = nullptr;
    QLabel *m_databaseLabel = nullptr;
};

} // namespace console

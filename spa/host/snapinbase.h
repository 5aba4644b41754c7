#pragma once

// Base classes of a module's factory, snap-in, viewer and navigator. A module
// derives from them and overrides the named virtual operations.

#include "spa/host/interfaces.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace host {

// Puts a frame into a console pane: into the pane's layout (a margin-less
// vertical layout is created when the pane has none), filling it, shown.
void PutFrameIntoPane(QWidget *frame, QWidget *pane);
// Takes a frame out of whatever pane holds it; it becomes a hidden window of
// its own again, so the pane's destruction does not destroy it.
void TakeFrameOutOfPane(QWidget *frame);

// The factory base. It keeps the snap-in it created in FSnapin; a module
// implements CreateSnapin (from ISnapinFactory), which the console calls:
//
//   ISnapin *TMyFactory::CreateSnapin(IConsole *console) {
//       if (!FSnapin) FSnapin = host::makeRef<TMySnapin>(console);
//       return host::handOut(FSnapin);
//   }
class TCustomSnapinFactory : public HostObject<ISnapinFactory>
{
protected:
    TCustomSnapinFactory() = default;
    ~TCustomSnapinFactory() override = default;

    HostRef<ISnapin> FSnapin;
};

// The snap-in base: reports what its constructor (in the module) stores.
class TCustomSnapin : public HostObject<ISnapin>
{
public:
    db::Dataset *GetDataSet() override { return FDataSet; }
    QString GetDescription() override { return FDescription; }
    QPixmap GetImage() override { return FImage; }
    QString GetName() override { return FName; }
    int GetSnapinType() override { return FSnapinType; }

    IConsole *Console() const { return FConsole.get(); }

protected:
    explicit TCustomSnapin(IConsole *console);
    ~TCustomSnapin() override;

    HostRef<IConsole> FConsole;
    db::Dataset *FDataSet = nullptr; // owned by the module's data module
    QString FDescription;
    QPixmap FImage;
    QString FName;
    int FSnapinType = 0;
};

// The viewer base. The frame (the window shown in the console's viewer pane)
// is created by InternalCreateFrame when the viewer is first shown and kept
// until the viewer dies; Show and Hide move it into and out of the pane.
class TCustomViewer : public HostObject<IViewer>
{
public:
    void Load(ISnapin *snapin) override;
    void Show(QWidget *pane) override;
    void Hide() override;
    ui::ActionList *GetActionList() override { return FActionList; }
    QWidget *Frame() override { return FFrame.data(); }

    IConsole *Console() const { return FConsole.get(); }
    int Code() const { return FCode; }

protected:
    explicit TCustomViewer(IConsole *console);
    // Deletes a frame still alive. A module whose InternalDestroyFrame must
    // run (more than freeing the window) calls DestroyFrame() in its own
    // destructor, since a base destructor cannot reach the derived override.
    ~TCustomViewer() override;

    // Creates the window, sets FFrame and, when the window has one, FActionList.
    virtual void InternalCreateFrame() = 0;
    // Frees the window; the default deletes FFrame and clears FActionList.
    virtual void InternalDestroyFrame();
    // Creates the frame if there is none yet.
    void EnsureFrame();
    // Runs InternalDestroyFrame when there is a frame.
    void DestroyFrame();

    HostRef<IConsole> FConsole;
    QPointer<QWidget> FFrame;
    ui::ActionList *FActionList = nullptr; // owned by the frame
    int FCode = 0;
};

// The navigator base: the same frame handling for the navigator pane.
class TCustomNavigator : public HostObject<INavigable>
{
public:
    void ShowNavigator(QWidget *pane) override;
    void HideNavigator() override;

    IConsole *Console() const { return FConsole.get(); }
    QWidget *Frame() const { return FFrame.data(); }

protected:
    explicit TCustomNavigator(IConsole *console);
    ~TCustomNavigator() override; // as TCustomViewer's

    virtual void InternalCreateFrame() = 0; // sets FFrame
    virtual void InternalDestroyFrame();    // default: deletes FFrame
    void EnsureFrame();
    void DestroyFrame();

    HostRef<IConsole> FConsole;
    QPointer<QWidget> FFrame;
};

} // namespace host

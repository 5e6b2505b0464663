// Everything the add-in holds while the program has it connected. The
// connected AddInDesigner1 makes it on connection and lets it go on
// disconnection; the modules get it (or the part they work on) handed in, so
// a routine's parameters say what it may change. The host's gate carries out
// a disconnection only once the add-in's outermost call has returned, so the
// state never goes while one of its routines is on the stack.
#pragma once

#include <functional>
#include <memory>

#include "vistrel/ConnectSelect.h"
#include "vistrel/HostPort.h"
#include "vistrel/OpePowerPoint.h"
#include "vistrel/PathsAndSettings.h"
#include "vistrel/SharedRoutines.h"
#include "vistrel/SlideExec.h"
#include "vistrel/SlideShowTransfer.h"
#include "vistrel/TickTimer.h"
#include "vistrel/WorkFolder.h"
#include "vistrel/frmPVSet.h"
#include "vistrel/frmPjSearchCallDlg.h"

namespace lanterra::vistrel {

struct AddInState {
    AddInState() = default;
    AddInState(const AddInState&) = delete;
    AddInState& operator=(const AddInState&) = delete;

    std::shared_ptr<Application> application;
    bool asianLocale = false;
    Paths paths;
    Settings settings;
    FontSettings fonts;
    WorkFolderState workFolder;
    TransferState transfer;
    ConnectSelectState select;
    SearchInbox inbox;
    TickSlots ticks;
    // The receiver of the program's events (hooked while connected), the
    // search window's timers and the settings form work on the members above.
    OpePowerPoint events{*this};
    frmPjSearchCallDlg searchCallDlg;
    frmPVSet settingsForm{settings, fonts};
};

// Only one add-in object is connected in a process at a time: the libraries
// it binds (Quorvex's indicator, Seekwire's window) are the process's.
// Seekwire's callback, on Seekwire's own thread, carries no context of its
// own: it finds the connected add-in's state here and nowhere else.
//
// Makes state the connected one; false when another one is.
bool ClaimConnectedState(AddInState& state);
// state is no longer the connected one (nothing when it was not). Once this
// returns, no other thread is inside WithConnectedState with it.
void ReleaseConnectedState(const AddInState& state);
// Any thread: runs use with the connected state, under the lock that release
// waits for; false when none is connected.
bool WithConnectedState(const std::function<void(AddInState&)>& use);

}  // namespace lanterra::vistrel

// The library's process-wide state: the connection table, the status slots
// and activity ticks per connection, the timing settings, the network connect
// record and the error box settings. One copy per loaded library, used from
// the caller's thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "convoria/include/convoria.h"
#include "quorvex/Clock.h"

namespace lanterra::pjctl {

constexpr int kMaxConnections = 2048;
constexpr int kDeviceKinds = 4;
constexpr int kNetworkKind = 1;
constexpr int kOtherKind = 3;
constexpr int kMaxCaption = 300;
constexpr int kMaxSuppressed = 256;
constexpr int kMaxConnectAddress = 255;
// PJCommDevGetLastError's number for the most recently registered connection.
constexpr int kLastOpened = 10000;

struct Connection {
    int number = 0;
    int kind = 0;
    int closed = 0;  // 1: closed but not yet released (see ConnectionTable)
};

// Connections in registration order. Entries flagged closed are released at
// the start of the next open; a close releases its entry at once.
class ConnectionTable {
  public:
    Connection* find(int number);
    const Connection* find(int number) const;
    // False when the table is full.
    bool append(const Connection& connection);
    // Removes the first entry with that number; later entries move down.
    bool remove(int number);
    // Calls release(number) for every entry flagged closed and drops them.
    template <typename Release>
    void releaseClosed(Release&& release) {
        int kept = 0;
        for (int i = 0; i < count_; ++i) {
            if (entries_[size_t(i)].closed == 1) {
                release(entries_[size_t(i)].number);
            } else {
                entries_[size_t(kept++)] = entries_[size_t(i)];
            }
        }
        count_ = kept;
    }
    int count() const { return count_; }
    const Connection& at(int index) const { return entries_[size_t(index)]; }
    void clear() { count_ = 0; }

  private:
    // One more than the transport can hand out: a failed open is kept too
    // until the next open drops it.
    std::array<Connection, kMaxConnections + 1> entries_{};
    int count_ = 0;
};

struct Timing {
    std::array<int, kDeviceKinds> ackTimeoutMs{1000, 1000, 1000, 1000};
    std::array<int, kDeviceKinds> resendCount{2, 1, 5, 2};
    int recoveryTries = 3;
    int recoveryWaitMs = 500;
};

// The network connection in its connecting phase, for the connect dialog.
struct ConnectRecord {
    int number = -99;  // -1 once that connection is closed
    char address[kMaxConnectAddress + 1] = {};
    uint16_t port = 0;
    // Set at the open, for the waits of the connect dialog that follow.
    Deadline connectBudget;  // when to give up on the connect
    Deadline nextRetry;      // when a failed connect may be tried again
};

struct ErrorBoxSettings {
    bool enabled = false;
    int detail = 0;
    char caption[kMaxCaption + 1] = {};
    std::array<int, kMaxSuppressed> suppressed{};
    int suppressedCount = 0;
    bool networkFlag = false;  // the current call concerns a network connection
};

// The wait of PJCommDevCheckOpenStatusDialog, which a close of the same
// connection (from a message handler during the wait) cancels.
struct ConnectWait {
    bool waiting = false;
    int number = -1;
    bool cancelRequested = false;
    bool dialogShown = false;
};

// Viewer file transfer states.
enum ViewerState : int {
    kViewerIdle = 0,
    kViewerBlocksRemain = 1,
    kViewerCancelled = 2,
    kViewerFinished = 3,
    kViewerFailed = 4,
};

constexpr int kMaxViewerPath = 255;
constexpr int kDefaultViewerBlockSize = 4000;

// The facts of the file sent: the converter's file information record.
using ViewerFileInformation = PjConvFileInformation;

// One transfer per process, kept between calls so that one-block modes and
// the network image file can resume it.
struct ViewerTransfer {
    int number = -1;
    char path[kMaxViewerPath + 1] = {};
    int rotation = 0;
    uint16_t total = 0;
    uint16_t sent = 0;
    uint32_t startTick = 0;
    int projectorWidth = -1;
    int projectorHeight = -1;
    ViewerFileInformation file{};
    int state = kViewerIdle;
    bool conversionOpen = false;  // the converter holds its temporary file for this one
};

// Logo upload states.
enum LogoState : int { kLogoNone = 0, kLogoPrepared = 1, kLogoSending = 2 };

constexpr int kMaxLogoPath = 1024;

struct LogoUpload {
    int state = kLogoNone;
    int number = -1;
    char path[kMaxLogoPath + 1] = {};
    uint16_t total = 0;
    uint16_t sent = 0;
    uint16_t sum = 0;  // of every byte sent so far, as the projector adds them
};

// The network connection PJSetImageFile opens and keeps.
struct ImageFileConnection {
    int setting = 0;
    int number = -1;
};

struct Library {
    ConnectionTable connections;
    std::array<int, kMaxConnections> status;
    std::array<uint32_t, kMaxConnections> lastActivity{};
    Timing timing;
    ConnectRecord connectRecord;
    ErrorBoxSettings errorBox;
    ConnectWait connectWait;
    int languageOffset = 0;
    bool indicatorOpen = false;  // set by the viewer dialog functions
    int cancelReports = 0;       // PJCommDevIsDialogCancel has reported the cancel
    std::array<bool, kMaxConnections> viewerSupported{};
    uint16_t viewerBlockSize = kDefaultViewerBlockSize;
    ViewerTransfer viewer;
    ImageFileConnection imageFileConnection;
    LogoUpload logo;

    Library();
};

Library& library();

inline bool validNumber(int number) {
    return number >= 0 && number < kMaxConnections;
}

// Status slot access; numbers outside 0..2047 read -2 and are not written.
int statusOf(int number);
void setStatus(int number, int code);
// Sets the slot of every connection in the table.
void setEveryStatus(int code);
void setActivity(int number, uint32_t tick);

// The device kind of a connection in the table, -1 when it is not there.
int kindOf(int number);

// Milliseconds of the library's clock modulo 2^32 (GetTickCount); the dialog
// library reads the same steady clock, so the two agree unless a test put in
// a clock of its own.
uint32_t tickCount();

}  // namespace lanterra::pjctl

namespace lanterra::pjctl {
// Back to the state after load (tests start each case from it). Connections
// the transport still holds are left to the caller.
void resetLibrary();
}  // namespace lanterra::pjctl

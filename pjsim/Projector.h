// The simulated projector: its state and its answer to each command frame.
// No I/O here; Simulator carries the bytes. Faults that change what the
// projector answers (silence, delays, error replies, a stray reply first, a
// wrong data length, a dropped link) are rules evaluated per command.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lanterra::pjsim {

// Command code as two bytes, e.g. 0x00C0 for the basic status query.
constexpr int commandCode(uint8_t b0, uint8_t b1) {
    return (int(b0) << 8) | b1;
}

struct Gain {
    uint16_t current = 32;
    uint16_t minimum = 0;
    uint16_t maximum = 63;
    uint16_t defaultValue = 32;
    uint8_t step = 1;
};

struct ViewerFile {
    std::string name;            // as sent in the start header (rotation digit included)
    std::vector<uint8_t> bytes;  // the file, cut to the size in the header
    uint32_t declaredSize = 0;
    uint16_t width = 0, height = 0;
    uint16_t blockSize = 0;
    uint16_t blocks = 0;
    std::array<uint8_t, 7> stamp{};  // header bytes 5..11 (year LE16, month, day, h, m, s)
    bool shown = false;              // an end header followed
};

struct Logo {
    uint8_t format = 0;  // 0 bmp, 1 jpeg, 2 gif, 3 png
    std::vector<uint8_t> bytes;
};

struct ProjectorState {
    bool power = true;
    bool lampCooling = false;
    bool lampWarming = false;  // on, the lamp not at full light yet
    // How long the lamp warms up after power on and cools down after power
    // off; 0 warms at once and cools until a test ends it.
    int warmUpMs = 0;
    int coolDownMs = 0;
    // Commands other than power, status and information queries are refused
    // in standby and while cooling (error 02 0D), as a projector does.
    bool refuseInStandby = false;
    uint8_t input = 1;
    std::vector<uint8_t> terminals{1, 2, 3, 4, 5, 6};
    std::vector<std::string> terminalNames{"COMPUTER1", "COMPUTER2", "VIDEO",
                                           "S-VIDEO",   "HDMI",      "VIEWER"};
    bool pictureMute = false, soundMute = false, osdMute = false;
    uint8_t signalType = 1;
    uint8_t horizontalPolarity = 0, verticalPolarity = 0;
    std::string sourceText = "1024x768 60Hz";  // 15 bytes of the source query
    std::string sourceName = "RGB";
    // 0: 2-byte query, 1: 3-byte, 2 and up: newest. The same status byte tells
    // the logo generation (GIF and PNG logos are taken from 5 on).
    uint8_t gainForm = 2;
    std::map<std::pair<uint8_t, uint8_t>, Gain> gains;
    std::string name = "PJSIM";
    uint32_t lampUsage = 3600000, lampUsageExtra = 0, lampLimit = 7200000, filterUsage = 1800;
    uint32_t counter1 = 100, counter2 = 200, counter3 = 300;
    uint32_t usageRemaining = 360000;
    std::array<uint8_t, 12> errorStatus{};
    uint8_t imageSensor = 0;
    std::string logoPasscode;  // empty: any text is accepted

    // Viewer.
    bool viewerSupported = true;
    uint16_t screenWidth = 1024, screenHeight = 768;
    bool refuseOversize = true;  // an image larger than the screen gets error 05 01
    bool hasCache = true;
    bool cacheFull = false;
    int viewerControl = 0;

    // Logo upload.
    uint32_t maxLogoSize = 256 * 1024;
    int logoBusyPolls = 0;  // step polls answered "busy" before each block is taken

    // Raw control for tests: bytes laid over the data of a reply (offset -> byte),
    // and replies replaced as a whole (data bytes only).
    std::map<int, std::map<size_t, uint8_t>> patches;
    std::map<int, std::vector<uint8_t>> replies;
};

struct FaultRule {
    enum class Action { Silence, Delay, OtherReplyFirst, ErrorReply, WrongLength, Drop };
    Action action = Action::Silence;
    int command = -1;  // commandCode, -1 every command
    int count = -1;    // how many times it fires; -1 always
    int delayMs = 0;
    uint8_t e1 = 0, e2 = 0;
};

struct Response {
    std::vector<std::vector<uint8_t>> frames;
    int delayMs = 0;
    bool drop = false;  // close the link (network: reset) instead of answering
};

class Projector {
  public:
    Projector();

    // The answer to one complete command frame, with all it changes done.
    Response handle(const std::vector<uint8_t>& frame) {
        Response response = respond(frame);
        settle();
        return response;
    }
    // The answer alone. Putting a viewer block away is left for settle(): a
    // projector acknowledges a block and stores it while the sender readies
    // the next one, and the sender waits for every acknowledgement. Until
    // settle(), the received files and the log do not show that block.
    Response respond(const std::vector<uint8_t>& frame);
    void settle();

    // Ends warm-up and cool-down whose time has come.
    void advanceClock();
    // Power on (warming up for warmUpMs) and off (cooling for coolDownMs), as
    // the power commands of either protocol do.
    void powerOn();
    void powerOff();

    ProjectorState& state() { return state_; }
    const ProjectorState& state() const { return state_; }

    void addFault(FaultRule rule) { faults_.push_back(rule); }
    void clearFaults() { faults_.clear(); }
    // Drops the link when viewer block k (0-based block number) arrives.
    void dropAtViewerBlock(int block) { dropAtBlock_ = block; }

    const std::vector<ViewerFile>& viewerFiles() const { return received_; }
    // The name of the file the viewer shows (the last end header's), "" before any.
    const std::string& onScreen() const { return onScreen_; }
    // Lets go of the files received so far (what the cache holds stays held).
    void forgetViewerFiles();
    const std::optional<Logo>& logo() const { return logo_; }
    // Every command frame received, in order. A frame longer than
    // kLoggedFrameBytes is kept cut to that length: the files and logos sent
    // are kept whole elsewhere, and a log of every block would hold a second
    // copy of each (and fault in fresh memory on every block).
    static constexpr size_t kLoggedFrameBytes = 128;
    std::vector<std::vector<uint8_t>> commands() const;
    int countCommands(int code) const;

  private:
    std::vector<uint8_t> answer(int code, const std::vector<uint8_t>& data, bool& error,
                                uint8_t& e1, uint8_t& e2);
    std::vector<uint8_t> status() const;
    std::vector<uint8_t> statusSelector(uint8_t selector) const;
    std::vector<uint8_t> setting(uint8_t selector) const;
    std::vector<uint8_t> information() const;
    std::vector<uint8_t> viewerHeader(const std::vector<uint8_t>& data, bool& error, uint8_t& e1,
                                      uint8_t& e2);
    std::vector<uint8_t> viewerBlock(const std::vector<uint8_t>& data, bool& drop);
    std::vector<uint8_t> logoBlock(const std::vector<uint8_t>& data);
    uint8_t powerCode() const;

    ProjectorState state_;
    std::chrono::steady_clock::time_point lampChangeEnds_{};
    std::vector<uint8_t> data_;  // the data of the command being answered
    std::vector<FaultRule> faults_;
    int dropAtBlock_ = -1;
    bool dropPending_ = false;

    void keepReceived(ViewerFile& file, bool mayCache);
    struct Transfer {
        ViewerFile file;
        std::vector<bool> have;
        size_t missing = 0;  // blocks not arrived yet
        bool complete = false;
    };
    // The memory of a file let go, kept for the next one: a projector
    // receives into memory it already has, and a fresh megabyte would be
    // faulted in page by page while the sender waits.
    std::vector<uint8_t> spare_;
    void recycle(std::vector<uint8_t>&& bytes);
    std::optional<Transfer> transfer_;
    std::vector<ViewerFile> cache_;
    std::vector<ViewerFile> received_;
    std::optional<ViewerFile> lastComplete_;
    std::string onScreen_;

    struct LogoUpload {
        uint32_t size = 0;
        uint16_t blocks = 0;
        uint8_t format = 0;
        std::vector<uint8_t> bytes;
        uint16_t sum = 0;
        int busyLeft = 0;
    };
    std::optional<LogoUpload> logoUpload_;
    std::optional<Logo> logo_;

    // The command log, flat: a log entry per command must not cost an
    // allocation while the sender waits for the answer.
    std::vector<uint8_t> loggedBytes_;
    std::vector<size_t> loggedEnds_;

    // A viewer block answered but not yet stored; its bytes are data_'s.
    struct PendingBlock {
        uint16_t number = 0;
        size_t count = 0;
    };
    std::optional<PendingBlock> pendingBlock_;
};

}  // namespace lanterra::pjsim

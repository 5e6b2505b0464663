// The running office: the office the user works in, reached over the pipe its
// extension offers. A headless soffice with a deck open stands in for it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

#include "office/BmpFile.h"
#include "office/LibreOfficeBackend.h"
#include "office/PipeSocket.h"
#include "office/RunningOffice.h"
#include "office/RunningOfficePipe.h"
#include "office/testing/RunningOfficeStandIn.h"
#include "office/testing/SyntheticSlide.h"
#include "office/tests/OfficeSandbox.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/ThreadCount.h"

namespace lanterra::office {
namespace {

namespace stdfs = std::filesystem;
using testing::OfficeSandbox;
using testing::RunningOfficeStandIn;

// The name handed to application() in every test here.
constexpr const char* kProgId = "com.sun.star.ServiceManager";

// Background colours of slides 1 to 3 in tools/sample-deck/make-deck.sh.
constexpr int kDeckColours[3][3] = {{0xc0, 0x39, 0x2b}, {0x24, 0x71, 0xa3}, {0x1e, 0x84, 0x49}};

// Samples the pixel at (4, 4) in blue, green, red order and allows each channel to be off by up to
// 3.
void expectColour(const BgrImage& img, int r, int g, int b) {
    const uint8_t* p = img.at(4, 4);
    EXPECT_NEAR(p[2], r, 3);
    EXPECT_NEAR(p[1], g, 3);
    EXPECT_NEAR(p[0], b, 3);
}

// snprintf cuts a path too long for sun_path and always ends it with a terminator.
sockaddr_un unixAddress(const stdfs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

// A pipe in front of the office's that drops the first `drops` connections once
// their bridge has sent its first call, as an office now and then does, and
// relays the later ones to the office.
class DroppingRelay {
  public:
    // Removes any file left at the relay's socket path before binding, since bind fails on an
    // existing path; if binding or listening fails, listener_ is -1, no thread starts and ok() is
    // false.
    DroppingRelay(const stdfs::path& office, std::string name, int drops)
        : office_(office), name_(std::move(name)), dropsLeft_(drops) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = unixAddress(pipeSocketPath(name_));
        std::error_code ec;
        stdfs::remove(pipeSocketPath(name_), ec);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    // Stopping the thread before closing the listener keeps run() from polling a closed
    // descriptor; its 50 ms poll lets it see stop_ within that time.
    ~DroppingRelay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
        std::error_code ec;
        stdfs::remove(pipeSocketPath(name_), ec);
    }
    bool ok() const { return listener_ >= 0; }
    int dropped() const { return dropped_; }
    // The connection string, in the form connectOffice takes, naming the relay's pipe in place of
    // the office's.
    std::string connection() const {
        return "pipe,name=" + name_ + ";urp;StarOffice.ComponentContext";
    }

  private:
    static bool readable(int fd, int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }
    // The poll set is rebuilt on each pass: the listener at index 0, then each link's client and
    // office in pairs, so index i from 1 up belongs to link (i - 1) / 2; for example, index 3 is
    // the client of the second link.
    void run() {
        std::vector<std::pair<int, int>> links;  // client, office
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [client, office] : links) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({office, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            // A new link is appended at the end of links, so the indexes of the set built above
            // still point at the links they were built from.
            if (fds[0].revents & POLLIN) accept(links);
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                auto& link = links[(i - 1) / 2];
                const int from = fds[i].fd;
                const int to = from == link.first ? link.second : link.first;
                char buffer[65536];
                const ssize_t n = ::read(from, buffer, sizeof buffer);
                // End of input, a read error or a short send shuts both sides down, so each end
                // sees the link end; MSG_NOSIGNAL turns a send to a closed peer into an error and
                // not a SIGPIPE that would end the test.
                if (n <= 0 || ::send(to, buffer, size_t(n), MSG_NOSIGNAL) != n) {
                    ::shutdown(link.first, SHUT_RDWR);
                    ::shutdown(link.second, SHUT_RDWR);
                }
            }
        }
        // Closed only here, after stop_, including links that were shut down earlier.
        for (const auto& [client, office] : links) {
            ::close(client);
            ::close(office);
        }
    }
    // Each of the first dropsLeft_ connections is held until the client has sent something, for up
    // to 5 seconds, and then closed unanswered; each later one gets a fresh connection to the
    // office and joins the relayed links.
    void accept(std::vector<std::pair<int, int>>& links) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        if (dropsLeft_ > 0) {
            --dropsLeft_;
            readable(client, 5000);  // the bridge's first call
            ::close(client);
            ++dropped_;
            return;
        }
        const int office = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = unixAddress(office_);
        // If the office cannot be reached, the client is closed at once and never relayed.
        if (::connect(office, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(office);
            ::close(client);
            return;
        }
        links.emplace_back(client, office);
    }

    stdfs::path office_;
    std::string name_;
    // Only the relay thread reads and changes this; dropped_ is atomic because the test thread
    // reads it through dropped().
    int dropsLeft_;
    std::atomic<int> dropped_{0};
    std::atomic<bool> stop_{false};
    int listener_ = -1;
    std::thread thread_;
};

// A sandbox with a three-slide deck (slide 2 hidden) open in a stand-in office.
class RunningOfficeTest : public OfficeSandbox {
  protected:
    // skip_ is set before anything is built, so TearDown can return without stopping an office
    // that was never started.
    void SetUp() override {
        skip_ = RunningOfficeStandIn::missingPrerequisite();
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        OfficeSandbox::SetUp();
        // Taken before any link exists, so TearDown can check that every thread a link started has
        // ended.
        threads_ = sandbox::baselineThreadCount();
        ::unsetenv("LANTERRA_SOFFICE_TIMEOUT");
        deck_ = root_ / "documents" / "deck.fodp";
        stdfs::create_directories(deck_.parent_path());
        ASSERT_TRUE(testing::makeSampleDeck(deck_, "--slides 3 --hidden 2"));
        // Kept to show at the end that the deck's file on disk was never rewritten.
        deckBytes_ = get(deck_);
    }
    void TearDown() override {
        if (!skip_.empty()) return;
        if (HasFailure()) {
            const std::string ended = office_.endedBeforeItsTime();
            std::cerr << "stand-in office: " << (ended.empty() ? "still running" : ended)
                      << "\n--- " << office_.logFile() << "\n"
                      << get(office_.logFile()) << "---\n";
        }
        // The office stops before the thread check, since link threads may only end once their
        // office is gone.
        office_.stop();
        EXPECT_TRUE(testing::linkThreadsEnded(threads_));
        ::unsetenv("LANTERRA_SOFFICE_TIMEOUT");
        OfficeSandbox::TearDown();
    }

    // The stand-in accepting where the extension would.
    void startWithAcceptor() {
        ASSERT_TRUE(office_.start(root_, deck_, runningOfficeConnection())) << office_.error();
    }

    // The deck, asked afresh over a new link: still open, and modified or not.
    Result<bool> deckStillOpenAndModified() {
        // A link of its own, apart from the backend's: NotRunning, with the reason in linkError_,
        // if it cannot connect, and ObjectGone if the active document is not the deck.
        auto link = connectRunningOffice(runningOfficeLimits(), &linkError_);
        if (!link) return Result<bool>::failure(Status::NotRunning);
        RunningDocument document;
        if (link->bindActivePresentation(document) != Status::Ok ||
            pathOfFileUrl(document.url) != deck_) {
            return Result<bool>::failure(Status::ObjectGone);
        }
        return link->modified();
    }

    std::string skip_;
    int threads_ = 0;
    std::string linkError_;  // why deckStillOpenAndModified() could not connect
    stdfs::path deck_;
    std::string deckBytes_;
    RunningOfficeStandIn office_;
};

TEST_F(RunningOfficeTest, ActivePresentationIsTheOpenDeckAndStaysOpenUnmodified) {
    startWithAcceptor();
    auto backend = libreOfficeBackend();
    ASSERT_TRUE(backend->mainWindowOpen("SALFRAME"));
    auto app = backend->application(kProgId);
    ASSERT_TRUE(app.ok());
    auto p = app.value->activePresentation();
    ASSERT_TRUE(p.ok()) << app.value->lastError();

    EXPECT_EQ(p.value->name().value, "deck.fodp");
    // The full name is the deck's path in Windows form.
    EXPECT_EQ(p.value->fullName().value, fs::fileSystem().toWindows(deck_));
    EXPECT_EQ(p.value->saved().value, true);
    EXPECT_EQ(p.value->slideCount().value, 3);  // the hidden slide 2 counts
    EXPECT_EQ(p.value->slideWidth().value, 720);
    EXPECT_EQ(p.value->slideHeight().value, 540);
    for (int32_t slide = 1; slide <= 3; ++slide) {
        SCOPED_TRACE(slide);
        const auto file = root_ / "temp" / ("s" + std::to_string(slide) + ".bmp");
        ASSERT_EQ(p.value->exportSlide(slide, file.string(), "BMP", 400, 300), Status::Ok);
        auto img = readBmp24(file.string());
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, 400);
        EXPECT_EQ(img->height, 300);
        const auto& c = kDeckColours[slide - 1];
        expectColour(*img, c[0], c[1], c[2]);
    }

    // What the converter does at the end: the copy goes, the deck stays.
    EXPECT_EQ(p.value->close(), Status::Ok);
    EXPECT_EQ(p.value->slideCount().status, Status::ObjectGone);
    EXPECT_EQ(app.value->quit(), Status::Ok);
    auto modified = deckStillOpenAndModified();
    ASSERT_TRUE(modified.ok()) << statusText(modified.status) << ": " << linkError_;
    EXPECT_FALSE(modified.value);
    // The file on disk is unchanged byte for byte, so nothing saved the deck.
    EXPECT_EQ(get(deck_), deckBytes_);
    // No folder with the lanterra-lo- prefix is left behind in the temp folder once the copy has
    // been read.
    for (const auto& entry : stdfs::directory_iterator(root_ / "temp"))
        EXPECT_NE(entry.path().filename().string().rfind("lanterra-lo-", 0), 0u) << entry.path();
}

TEST_F(RunningOfficeTest, UnsavedEditsAreConvertedAndStayUnsaved) {
    // The edit below is made through Python's UNO bridge, so without it the test cannot run.
    if (std::system("/usr/bin/python3 -c 'import uno' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-uno is not installed";
    startWithAcceptor();
    // The user's edit: a fourth slide added in the office, not saved.
    const std::string edit =
        "import sys, uno\n"
        "local = uno.getComponentContext()\n"
        "resolver = local.ServiceManager.createInstanceWithContext("
        "'com.sun.star.bridge.UnoUrlResolver', local)\n"
        // A new connection is now and then dropped while it is set up.
        "from com.sun.star.lang import DisposedException\n"
        "for attempt in range(3):\n"
        "    try:\n"
        "        ctx = resolver.resolve('uno:' + sys.argv[1])\n"
        "        break\n"
        "    except DisposedException:\n"
        "        if attempt == 2: raise\n"
        "desktop = ctx.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', "
        "ctx)\n"
        "docs = desktop.getComponents().createEnumeration()\n"
        "while docs.hasMoreElements():\n"
        "    pages = docs.nextElement().getDrawPages()\n"
        "    pages.insertNewByIndex(pages.getCount() - 1)\n"
        // Python's UNO now and then crashed here on a busy machine: the
        // bridge goes first, and the interpreter leaves without its teardown,
        // so nothing of UNO is left to tear down.
        "factory = local.ServiceManager.createInstanceWithContext("
        "'com.sun.star.bridge.BridgeFactory', local)\n"
        "for bridge in factory.getExistingBridges():\n"
        "    bridge.dispose()\n"
        "import os\n"
        "os._exit(0)\n";
    put(root_ / "edit.py", edit);
    // The script gets the pipe's connection string as its argument and inserts one new page in
    // each open document, without saving.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (root_ / "edit.py").string() + "' '" +
                           runningOfficeConnection() + "'")
                              .c_str()),
              0);

    auto app = libreOfficeBackend()->application(kProgId);
    ASSERT_TRUE(app.ok());
    auto p = app.value->activePresentation();
    ASSERT_TRUE(p.ok());
    // The unsaved edit is seen: not saved, and four slides where the file on disk has three.
    EXPECT_EQ(p.value->saved().value, false);
    EXPECT_EQ(p.value->slideCount().value, 4);
    p.value->close();
    auto modified = deckStillOpenAndModified();
    ASSERT_TRUE(modified.ok()) << statusText(modified.status) << ": " << linkError_;
    // Closing the copy leaves the user's edit in the office, still unsaved, while the file keeps
    // its original bytes.
    EXPECT_TRUE(modified.value);
    EXPECT_EQ(get(deck_), deckBytes_);
}

// Without an acceptor on the expected pipe, no window is found and there is no active
// presentation, whether no office runs or one runs accepting under another name.
TEST_F(RunningOfficeTest, NoRunningProgramWithoutTheAcceptor) {
    struct Case {
        const char* what;
        bool startOffice;
        std::string connection;  // where the office accepts
    };
    const Case cases[] = {
        {"no office at all", false, ""},
        // An office without the extension: up, with the deck, but not on our
        // pipe (an acceptor of its own shows when it is up).
        {"an office accepting elsewhere", true,
         "pipe,name=lanterra-elsewhere-" + std::to_string(::getpid()) +
             ";urp;StarOffice.ComponentContext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.startOffice) {
            ASSERT_TRUE(office_.start(root_, deck_, c.connection)) << office_.error();
        }
        auto backend = libreOfficeBackend();
        // An office that is up with the deck open still counts as not running when it accepts
        // elsewhere.
        EXPECT_FALSE(backend->mainWindowOpen("SALFRAME"));
        auto app = backend->application(kProgId);
        ASSERT_TRUE(app.ok());
        EXPECT_EQ(app.value->activePresentation().status, Status::NotRunning);
        // Stopped after each case, so the next one starts without an office.
        office_.stop();
    }
}

TEST_F(RunningOfficeTest, ALostOfficeFailsTheCallsAndTheyDoNotHang) {
    startWithAcceptor();
    auto app = libreOfficeBackend()->application(kProgId);
    ASSERT_TRUE(app.ok());
    auto p = app.value->activePresentation();
    ASSERT_TRUE(p.ok());
    // Killed after binding but before the first question about the slides.
    office_.kill();
    // The copy of the slides is made at the first question about them.
    const auto count = p.value->slideCount();
    EXPECT_FALSE(count.ok());
    // After the lost copy, exporting a slide reports ObjectGone.
    EXPECT_EQ(p.value->exportSlide(1, (root_ / "temp" / "s.bmp").string(), "BMP", 40, 30),
              Status::ObjectGone);
    EXPECT_FALSE(app.value->lastError().empty());
}

TEST_F(RunningOfficeTest, AConnectionDroppedWhileSetUpIsMadeAnew) {
    startWithAcceptor();
    DroppingRelay relay(pipeSocketPath(runningOfficePipeName()),
                        "lanterra-relay-" + std::to_string(::getpid()), 1);
    ASSERT_TRUE(relay.ok());
    std::string error;
    auto link = connectOffice(relay.connection(), runningOfficeLimits(), &error);
    ASSERT_TRUE(link) << error;
    // Exactly one connection was dropped, and the link that succeeded came from connecting again.
    EXPECT_EQ(relay.dropped(), 1);
    RunningDocument document;
    EXPECT_EQ(link->bindActivePresentation(document), Status::Ok) << link->lastError();
    EXPECT_EQ(pathOfFileUrl(document.url), deck_);
}

TEST_F(RunningOfficeTest, AHungOfficeEndsTheLinkAtItsLimit) {
    startWithAcceptor();
    RunningOfficeLimits limits;
    // Limits of one second for both kinds of call, so the frozen office times out quickly.
    limits.query = limits.work = std::chrono::seconds(1);
    auto link = connectRunningOffice(limits);
    ASSERT_TRUE(link);
    office_.freeze();
    RunningDocument document;
    EXPECT_EQ(link->bindActivePresentation(document), Status::Timeout) << link->lastError();
    // Freezing makes the first call time out, after which the link stays ended.
    EXPECT_EQ(link->modified().status, Status::Timeout);  // the link is over
    // Thawed so TearDown can stop the office normally.
    office_.thaw();
}

// The socket's checks need no office: a socket, a file or another user's.
class RunningOfficePipeTest : public OfficeSandbox {
  protected:
    // Removes the socket or file a case left at the pipe path, so the next test starts without it.
    void TearDown() override {
        std::error_code ec;
        stdfs::remove(pipeSocketPath(name_), ec);
        OfficeSandbox::TearDown();
    }
    // Includes the process id, so runs at the same time use different pipe paths.
    std::string name_ = "lanterra-pipe-test-" + std::to_string(::getpid());
};

TEST_F(RunningOfficePipeTest, OnlyThisUsersSocketIsTrusted) {
    struct Case {
        const char* what;
        std::function<bool(const stdfs::path&)> make;  // false: cannot be made here
        bool trusted;
    };
    // Binding leaves a socket file at the path even after the descriptor is closed, which is all
    // the trust check looks at.
    const auto socketAt = [](const stdfs::path& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = unixAddress(path);
        const bool made =
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return made;
    };
    const Case cases[] = {
        {"nothing", [](const stdfs::path&) { return true; }, false},
        {"a plain file",
         [](const stdfs::path& p) {
             put(p, "");
             return true;
         },
         false},
        {"this user's socket", socketAt, true},
        {"another user's socket",
         [&](const stdfs::path& p) {
             constexpr uid_t kNobody = 65534;
             // Handing the socket to uid 65534 needs root; without it the case cannot be made and
             // is skipped.
             return ::geteuid() == 0 && socketAt(p) && ::chown(p.c_str(), kNobody, -1) == 0;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        stdfs::remove(pipeSocketPath(name_), ec);
        if (!c.make(pipeSocketPath(name_))) continue;  // chown needs root
        std::string why;
        EXPECT_EQ(runningOfficePipeTrusted(name_, &why), c.trusted) << why;
        // A reason is given exactly when the socket is not trusted.
        EXPECT_EQ(why.empty(), c.trusted);
    }
}

// Only local file URLs give a path: an empty host or localhost is accepted and any other host or
// scheme refused; percent escapes decode to raw bytes, while a cut escape, a non-hex one or one
// that decodes to a zero byte refuses the whole URL.
TEST(PathOfFileUrl, DecodesLocalUrlsOnly) {
    struct Case {
        const char* url;
        std::optional<stdfs::path> path;
    };
    const Case cases[] = {
        {"file:///home/u/deck.odp", stdfs::path("/home/u/deck.odp")},
        {"file://localhost/tmp/a%20b.odp", stdfs::path("/tmp/a b.odp")},
        {"file:///tmp/%E6%97%A5.odp", stdfs::path("/tmp/\xE6\x97\xA5.odp")},
        {"file://server/share/deck.odp", std::nullopt},
        {"https://example.com/deck.odp", std::nullopt},
        {"", std::nullopt},
        {"file:///tmp/bad%2", std::nullopt},
        {"file:///tmp/bad%zz", std::nullopt},
        {"file:///tmp/cut%00.odp", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pathOfFileUrl(c.url), c.path) << c.url;
}

}  // namespace
}  // namespace lanterra::office

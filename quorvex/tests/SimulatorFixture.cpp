/*
 * Gives each test a sandbox, a headless UI that logs to the sandbox and reads scripted answers,
 * the library reset, and a simulator listening on TCP. Connection numbers from the open helpers go
 * into opened_ and are closed in TearDown before the simulators stop and the library is reset
 * again, so one test leaves nothing behind for the next. UI events are read back from the JSON
 * lines log, and fault builds fault rules for the simulator.
 */
#include "quorvex/tests/SimulatorFixture.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/testing/HeadlessFiles.h"
#include "quorvex/Library.h"

namespace lanterra::pjctl::testing {

void SimulatorTest::SetUp() {
    SandboxTest::SetUp();
    makeFolders({"ports"});
    setEnv("LANTERRA_UI", "headless");
    setEnv("LANTERRA_UI_LOG", (root_ / "ui.log").string());
    // The UI variables are set before resetLibrary, and the ports folder is created before any
    // connection is opened.
    setEnv("LANTERRA_UI_ANSWERS", (root_ / "answers").string());
    resetLibrary();
    port_ = sim_.startTcp();
    ASSERT_GT(port_, 0);
}

void SimulatorTest::TearDown() {
    // Connections close while their simulators still listen; the reset that follows returns the
    // library to its state after load.
    for (int n : opened_) PJCommDevClose(n);
    sim_.stop();
    for (auto& s : more_) s->stop();
    resetLibrary();
    SandboxTest::TearDown();
}

int SimulatorTest::track(int number) {
    // Negative results are errors and are not tracked, but are still returned so the caller can
    // check them.
    if (number >= 0) opened_.push_back(number);
    return number;
}

int SimulatorTest::openTcp(Simulator& sim) {
    int port = sim.startTcp();
    int n =
        track(PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", std::to_string(port).c_str(), 2000));
    EXPECT_GE(n, 0);
    // A function result of 0 means the open completed.
    EXPECT_EQ(PJGetFunctionResult(n), 0);
    return n;
}

int SimulatorTest::openSerial(Simulator& sim, int com) {
    EXPECT_FALSE(sim.startPty(com).empty());
    std::string name = "COM" + std::to_string(com);
    // The pseudo-terminal is opened as COMn at 38400 baud.
    int n = track(PJCommDevOpen(PJ_DEVICE_SERIAL, name.c_str(), "38400", 0));
    EXPECT_GE(n, 0);
    EXPECT_EQ(PJCommDevCheckOpenStatus(n), 0);
    return n;
}

Simulator& SimulatorTest::addSimulator() {
    more_.push_back(std::make_unique<Simulator>());
    return *more_.back();
}

void SimulatorTest::setKind(int number, int kind) {
    // find gives null for a number the library does not know, which fails the assertion.
    Connection* c = library().connections.find(number);
    ASSERT_NE(c, nullptr);
    c->kind = kind;
}

std::vector<nlohmann::json> SimulatorTest::uiEvents() const {
    return sandbox::readJsonLines(root_ / "ui.log");
}

std::vector<nlohmann::json> SimulatorTest::messageBoxes() const {
    auto events = uiEvents();
    std::vector<nlohmann::json> boxes;
    std::copy_if(events.begin(), events.end(), std::back_inserter(boxes),
                 [](const nlohmann::json& e) { return e.value("kind", "") == "messagebox"; });
    return boxes;
}

void SimulatorTest::scriptAnswers(const std::vector<std::string>& answers) const {
    sandbox::writeAnswers(root_ / "answers", answers);
}

FaultRule SimulatorTest::fault(FaultRule::Action action, int command, int count) {
    FaultRule rule;
    rule.action = action;
    rule.command = command;
    rule.count = count;
    return rule;
}

}  // namespace lanterra::pjctl::testing

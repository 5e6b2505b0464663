// A sandbox with a simulated projector on loopback TCP (and on a
// pseudo-terminal when asked), the library back in its state after load, and
// the headless UI log to read what the dialogs showed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pjsim/Simulator.h"
#include "platform/testing/SandboxTest.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl::testing {

using pjsim::FaultRule;
using pjsim::Simulator;

class SimulatorTest : public lanterra::sandbox::SandboxTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the simulator over TCP and waits until the link is up.
    int openTcp(Simulator& sim);
    int openTcp() { return openTcp(sim_); }
    // Opens the simulator over a pseudo-terminal as COMn.
    int openSerial(Simulator& sim, int com);
    int openSerial(int com = 1) { return openSerial(sim_, com); }
    // A further simulator on TCP (broadcast tests).
    Simulator& addSimulator();

    // Adopts a connection for closing at the end of the test.
    int track(int number);
    // Makes the library treat an open connection as device kind 3, which the
    // transport here cannot open.
    static void setKind(int number, int kind);

    // What the headless UI recorded since the test began.
    std::vector<nlohmann::json> uiEvents() const;
    std::vector<nlohmann::json> messageBoxes() const;
    void scriptAnswers(const std::vector<std::string>& answers) const;

    static FaultRule fault(FaultRule::Action action, int command, int count = -1);

    Simulator sim_;
    int port_ = 0;
    std::vector<std::unique_ptr<Simulator>> more_;
    std::vector<int> opened_;
};

}  // namespace lanterra::pjctl::testing

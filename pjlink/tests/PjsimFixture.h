// A simulated projector answering PJLink on loopback, in this process: the
// simulator's state and its PJLink face, with a session of the library open
// to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "pjlink/include/lanterra_pjlink.h"
#include "pjsim/PjlinkFace.h"
#include "pjsim/Simulator.h"
#include "platform/testing/SandboxTest.h"

namespace lanterra::pjlink::testing {

class PjsimFixture : public sandbox::SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // Every search of these tests stays on this machine.
        setEnv("LANTERRA_PJLINK_SUBNETS", "127.0.0.1/8");
    }
    void TearDown() override {
        if (session_ >= 0) PjLinkClose(session_);
        face_.reset();
        SandboxTest::TearDown();
    }

    // Starts the face (and its search answers on a free UDP port when asked).
    int start(pjsim::PjlinkSettings settings, bool search = false) {
        face_ = std::make_unique<pjsim::PjlinkFace>(simulator_, settings);
        port_ = face_->start("127.0.0.1", 0, search ? 0 : -1);
        return port_;
    }
    int open(const char* password = nullptr) {
        session_ = PjLinkOpen("127.0.0.1", port_, password, 3000);
        return session_;
    }

    pjsim::Simulator simulator_;
    std::unique_ptr<pjsim::PjlinkFace> face_;
    int port_ = -1;
    int session_ = -1;
};

}  // namespace lanterra::pjlink::testing

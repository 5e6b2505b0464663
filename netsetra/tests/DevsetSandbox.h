// A fresh sandbox per test, so the list lives in a hive of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "netsetra/include/netsetra.h"
#include "platform/registry/Registry.h"
#include "platform/testing/SandboxTest.h"

namespace lanterra::devset {

class DevsetSandbox : public lanterra::sandbox::SandboxTest {
  protected:
    // The current-user registry root. Its backing file, given by hiveFile, lets tests damage it or
    // inspect it directly.
    static reg::Registry hkcu() { return reg::Registry::forRoot(reg::Root::CurrentUser); }
    static std::filesystem::path hiveFile() { return hkcu().file(); }

    // Tests write values at this path to set up states that the exports never produce themselves.
    static std::string storePath() { return "Software\\Orvane Lanterra\\DevSetting"; }
    static std::string settingPath(int index) {
        return storePath() + "\\Setting" + std::to_string(index);
    }

    // A record with every byte defined, so records compare with memcmp.
    static DeviceSetting record(const std::string& name, uint8_t device, uint32_t port = 7142,
                                uint8_t current = 0) {
        DeviceSetting s;
        // The record is zeroed first, so padding and unused text bytes are defined and memcmp
        // compares only meaningful data.
        std::memset(&s, 0, sizeof s);
        // Copying at most size-1 bytes keeps the last name byte zero from the memset.
        std::strncpy(s.SettingName, name.c_str(), sizeof s.SettingName - 1);
        s.SelectDevice = device;
        s.CommPort = 2;
        s.HistCommPort = 1;
        s.HistSpeed = 19200;
        // LanType follows the device kind, so LAN records use HostName and the other kinds use
        // LanAddress.
        s.LanType = device == NETSETRA_LAN ? 1 : 0;
        std::strcpy(s.LanAddress, "10.0.0.7");
        std::strcpy(s.HostName, "projector.local");
        s.LanPortNo = port;
        s.Current = current;
        s.AutoSearch = 1;
        return s;
    }
};

}  // namespace lanterra::devset

/*
 * Tests how the office factory resolves a ProgID to a named backend through the classes-root
 * registry, then asks that backend for an application or a window check. Each test writes keys and
 * values under the sandbox registry, calls backendName, getApplication, isMainWindowOpen or
 * findBackend, and checks the returned status and value. Backends are held in a process-wide table
 * that installBackend changes, so the fixture clears the scripted entry after every test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "office/LibreOfficeBackend.h"
#include "office/OfficeFactory.h"
#include "office/testing/ScriptedOffice.h"
#include "office/tests/OfficeSandbox.h"
#include "platform/registry/Registry.h"

namespace lanterra::office {
namespace {

using testing::OfficeSandbox;
using testing::ScriptedOffice;

class OfficeFactoryTest : public OfficeSandbox {
  protected:
    // Without this, a ScriptedOffice installed by one test would still serve "scripted" in the
    // next, and the "registered but not installed" case would stop failing.
    void TearDown() override {
        installBackend(kScriptedBackend, nullptr);
        OfficeSandbox::TearDown();
    }
    // A fresh handle on the classes root each call; the sandbox keeps these keys out of the real
    // registry.
    reg::Registry hkcr() const { return reg::Registry::forRoot(reg::Root::ClassesRoot); }
};

// One row of the lookup table: the registry shape to build and the status and lower-case backend
// name expected, with an empty name whenever the lookup fails.
struct LookupCase {
    const char* what;
    bool withClsid;
    const char* backendValue;  // nullptr: no Backend value
    Status status;
    const char* backend;
};

TEST_F(OfficeFactoryTest, BackendNameNeedsClassIdAndBackendValue) {
    // The second row writes "Scripted" and expects "scripted", so the name comes back lowered, not
    // as stored.
    const LookupCase cases[] = {
        {"registered libreoffice", true, "libreoffice", Status::Ok, "libreoffice"},
        {"name compared without case", true, "Scripted", Status::Ok, "scripted"},
        {"no CLSID subkey", false, "libreoffice", Status::NotRegistered, ""},
        {"no Backend value", true, nullptr, Status::NotRegistered, ""},
        {"empty Backend value", true, "", Status::NotRegistered, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a bare key, because a CLSID or Backend value left by the row before
        // would change the outcome.
        hkcr().deleteKey("PowerPoint.Application.12");
        ASSERT_EQ(hkcr().createKey("PowerPoint.Application.12"), reg::Status::Ok);
        if (c.withClsid) {
            // The empty value name writes the CLSID subkey's default value.
            ASSERT_EQ(hkcr().setString("PowerPoint.Application.12\\CLSID", "", "{X}"),
                      reg::Status::Ok);
        }
        if (c.backendValue) {
            ASSERT_EQ(hkcr().setString("PowerPoint.Application.12", "Backend", c.backendValue),
                      reg::Status::Ok);
        }
        auto name = backendName("PowerPoint.Application.12");
        EXPECT_EQ(name.status, c.status);
        EXPECT_EQ(name.value, c.backend);
    }
}

// Without an entry in the class registry, LibreOffice's ProgID is served by
// the libreoffice backend exactly while soffice is found; an entry decides.
TEST_F(OfficeFactoryTest, InstalledOfficeServesItsProgIdUnlessTheRegistrySaysOtherwise) {
    // An executable script stands in for soffice; the variable first points at a path that does
    // not exist, so nothing is found.
    const auto soffice = root_ / "soffice";
    put(soffice, "#!/bin/sh\n");
    ::chmod(soffice.c_str(), 0755);
    setEnv("LANTERRA_SOFFICE", (root_ / "missing" / "soffice").string());
    EXPECT_EQ(backendName(reg::kOfficeProgId).status, Status::NotRegistered);
    EXPECT_EQ(getApplication(reg::kOfficeProgId).status, Status::NotRegistered);

    setEnv("LANTERRA_SOFFICE", soffice.string());
    auto name = backendName(reg::kOfficeProgId);
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(name.value, kLibreOfficeBackend);
    auto app = getApplication(reg::kOfficeProgId);
    ASSERT_TRUE(app.ok());
    EXPECT_EQ(app.value->version().value, kLibreOfficeVersion);

    // Installing the double for the office ProgID writes a registry entry, and that entry wins
    // over the found soffice.
    auto scripted = std::make_shared<ScriptedOffice>();
    ASSERT_EQ(scripted->install(reg::kOfficeProgId), Status::Ok);
    EXPECT_EQ(backendName(reg::kOfficeProgId).value, kScriptedBackend);
    // A registration without a backend is broken, not a way back to the office.
    ASSERT_EQ(hkcr().deleteValue(reg::kOfficeProgId, "Backend"), reg::Status::Ok);
    EXPECT_EQ(backendName(reg::kOfficeProgId).status, Status::NotRegistered);
}

// registerProgId first stores a usable string name; setDword then replaces it with a number, and a
// non-string value must not count as a backend.
TEST_F(OfficeFactoryTest, DwordBackendValueIsNotAName) {
    ASSERT_EQ(registerProgId("PowerPoint.Application.9", "{X}", "libreoffice"), Status::Ok);
    ASSERT_EQ(hkcr().setDword("PowerPoint.Application.9", "Backend", 1), reg::Status::Ok);
    EXPECT_EQ(backendName("PowerPoint.Application.9").status, Status::NotRegistered);
}

TEST_F(OfficeFactoryTest, RegisterProgIdIsWhatClassLookupFinds) {
    ASSERT_EQ(registerProgId("PowerPoint.Application.11", "{ABC}", "scripted"), Status::Ok);
    std::string clsid;
    EXPECT_TRUE(reg::classIdFromProgId("PowerPoint.Application.11", &clsid));
    EXPECT_EQ(clsid, "{ABC}");
    // With no output pointer, this only asks whether the ProgID has a class id at all.
    EXPECT_FALSE(reg::classIdFromProgId("PowerPoint.Application.12"));
    // A backslash would split the name into a subkey path, and an empty name has no key, so both
    // are rejected.
    EXPECT_EQ(registerProgId("Bad\\Name", "{ABC}", "scripted"), Status::InvalidArgument);
    EXPECT_EQ(registerProgId("", "{ABC}", "scripted"), Status::InvalidArgument);
}

TEST_F(OfficeFactoryTest, ApplicationComesFromTheRegisteredBackend) {
    auto scripted = std::make_shared<ScriptedOffice>();
    scripted->script().version = "8.0";
    ASSERT_EQ(scripted->install("PowerPoint.Application.8"), Status::Ok);
    ASSERT_EQ(registerProgId("PowerPoint.Application.12", "{LO}", "libreoffice"), Status::Ok);

    auto app = getApplication("PowerPoint.Application.8");
    ASSERT_TRUE(app.ok());
    EXPECT_EQ(app.value->version().value, "8.0");
    // The double records each call, so the application it handed back must have come from
    // CreateObject on this exact ProgID.
    EXPECT_EQ(scripted->callTexts().front(), "CreateObject PowerPoint.Application.8");

    auto lo = getApplication("PowerPoint.Application.12");
    ASSERT_TRUE(lo.ok());
    EXPECT_EQ(lo.value->version().value, kLibreOfficeVersion);
    EXPECT_TRUE(lo.value->exportCompleteOnReturn());
    // Export mode is not served by LibreOffice yet: no running program.
    EXPECT_FALSE(isMainWindowOpen("PowerPoint.Application.12", "PP12FrameClass"));
    EXPECT_FALSE(lo.value->activePresentation().ok());
}

TEST_F(OfficeFactoryTest, UnknownOrUninstalledBackendFails) {
    // The name is stored as given, but no backend answers to "nosuch".
    ASSERT_EQ(registerProgId("PowerPoint.Application.12", "{X}", "nosuch"), Status::Ok);
    EXPECT_EQ(getApplication("PowerPoint.Application.12").status, Status::NotRegistered);
    EXPECT_FALSE(isMainWindowOpen("PowerPoint.Application.12", "PP12FrameClass"));

    // Registered for the double, but the double is not installed in this process.
    ASSERT_EQ(registerProgId("PowerPoint.Application.12", "{X}", "scripted"), Status::Ok);
    EXPECT_EQ(getApplication("PowerPoint.Application.12").status, Status::NotRegistered);
    // This ProgID was never registered at all.
    EXPECT_EQ(getApplication("PowerPoint.Application.7").status, Status::NotRegistered);
}

TEST_F(OfficeFactoryTest, MainWindowQuestionReachesTheBackendWithTheClass) {
    auto scripted = std::make_shared<ScriptedOffice>();
    scripted->script().running = true;
    scripted->script().windowClass = "PP11FrameClass";
    ASSERT_EQ(scripted->install("PowerPoint.Application.11"), Status::Ok);
    EXPECT_TRUE(isMainWindowOpen("PowerPoint.Application.11", "PP11FrameClass"));
    EXPECT_FALSE(isMainWindowOpen("PowerPoint.Application.11", "PP12FrameClass"));
    // Both questions reach the double in order with their class, including the one that answers
    // false.
    EXPECT_EQ(scripted->callTexts(),
              (std::vector<std::string>{"FindWindow PP11FrameClass", "FindWindow PP12FrameClass"}));
}

TEST_F(OfficeFactoryTest, RemovingAnInstalledLibreOfficeOverrideRestoresTheBuiltIn) {
    auto scripted = std::make_shared<ScriptedOffice>();
    // Mixed case installs the double under the same name as the built-in libreoffice backend, and
    // passing nullptr takes the override away again.
    installBackend("LibreOffice", scripted);
    EXPECT_EQ(findBackend("libreoffice"), scripted);
    installBackend("libreoffice", nullptr);
    EXPECT_EQ(findBackend("libreoffice"), libreOfficeBackend());
}

}  // namespace
}  // namespace lanterra::office

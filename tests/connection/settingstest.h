#pragma once

#include "connection/formsettings.h"
#include "connection/proxysources.h"
#include "platform/modalhook.h"
#include "platform/widgets/dialogdriver.h"
#include "tests/support/clientinstall.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace riz::test {

// A test of the settings dialog: no prompt queued or recorded at the start, the autostart
// entry in a folder of the test's own, every answer used and the hooks cleared at the end.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (TempDir("riz-settings") + "/config").c_str(), 1);
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
    }
    void TearDown() override
    {
        client.reset();
        InstallProxySources(nullptr);
        TFormSettings::RunWelcomeCredits = nullptr;
        unsetenv("XDG_CONFIG_HOME");
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
        EXPECT_FALSE(DialogDriver::HasPending("TFormSettings"));
        EXPECT_EQ(FormSettings, nullptr);
    }

    std::unique_ptr<ClientInstall> client;
};

} // namespace riz::test

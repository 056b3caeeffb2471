// A platform object over the staged engine, in a home folder of its own, with a one-layer stack
// that changes nothing: what the save tests start from.
#pragma once

#include "LMVPlatform.h"
#include "LMVPlatformImpl.h"
#include "ParametersLVStack.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("HOME", home.path().toUtf8());
        const std::string stageLib = std::string(LMV_STAGE_DIR) + "/lib/lumivant";
        platform = static_cast<LMVPlatformImpl*>(
            LmvPlatformCreate("test", stageLib.c_str(), nullptr, nullptr, false, false));
        ASSERT_NE(platform, nullptr);
        LMVParams off;
        std::memset(&off, 0, sizeof off);
        off.lvOpacity = 100;
        stack.layers[0].FromLMVParams(&off);
        stack.masks[0] = LMVMask{};
        stack.skip = false;
    }
    void TearDown() override { platform->Release(); }

    QTemporaryDir home, dir;
    LMVPlatformImpl* platform = nullptr;
    ParametersLVStack stack{1};
};

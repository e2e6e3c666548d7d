#pragma once

#include <gtest/gtest.h>

#include "core/host.h"
#include "host/automation/plugins.h"

// A test that works in the host's scene with the project's plug-ins loaded. The scene is empty
// at the start and emptied again at the end.
class SceneTest : public testing::Test {
protected:
    void SetUp() override {
        automation::ProjectPlugins();
        ResetScene();
    }
    void TearDown() override { ResetScene(); }

    Interface* core() { return GetCOREInterface(); }
};

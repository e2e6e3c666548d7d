/*
 * Gives command panel tests a loaded plug-in, a clean scene and the means to make nodes and open
 * their rollout. The first SetUp in the process loads the plug-in and later ones reuse it,
 * clearing only its counters and the scene. A test makes a node, passes it to Edit and works on
 * the window it gets back.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/fixture_resource.h"
#include "fixtures/fixture_stats.h"
#include "host/automation/plugins.h"
#include "hostsdk/class_directory.h"
#include "hostsdk/core_interface.h"
#include "hostsdk/modify_panel.h"
#include "hostsdk/param_map.h"
#include "hostsdk/pick_mode.h"
#include "hostsdk/plugin_loader.h"
#include "hostsdk/tri_object.h"

// The parameters of the rollout fixture's block 0.
enum { fx_size, fx_count, fx_kind, fx_flag, fx_geom, fx_helper };
constexpr Class_ID kFixtureObjectID(0x51ce0005, 0x7e57);

// Tests of the command panel with the rollout fixture plug-in loaded: a scene that starts and
// ends empty, with nothing open in the Modify panel and no pick mode.
class RolloutTest : public testing::Test {
protected:
    void SetUp() override {
        // Initialised once per process, so a failed load is not tried again: the null stays and
        // each later test stops at the ASSERT below.
        static PluginFolder* folder = [] {
            const std::string dir = automation::ExecutableDir() + "\\fixture_rollout";
            CStr error;
            PluginFolder* f = LoadPluginFolder(dir.c_str(), error);
            EXPECT_NE(f, nullptr) << error.data();
            return f;
        }();
        ASSERT_NE(folder, nullptr);
        ASSERT_EQ(folder->Count(), 1);
        ASSERT_TRUE(folder->Library(0).loaded) << folder->Library(0).refusal.data();
        auto get = PluginExport<FixtureStatsFunction>(folder->Library(0).module, "GetFixtureStats");
        ASSERT_NE(get, nullptr);
        stats = get();
        // The counters live in the plug-in and outlast a test, so they are zeroed here; the leak
        // test can then expect exactly 101, one opening to warm up and 100 in its loop.
        std::memset(stats, 0, sizeof *stats);
        ResetScene();
    }
    void TearDown() override {
        // The panel closes first, while the node it edits is still in the scene.
        ModifyPanel::Close();
        ClearPickMode();
        ResetScene();
    }

    Interface* core() { return GetCOREInterface(); }

    INode* NewFixtureNode(const char* name) {
        auto* obj = static_cast<Object*>(CreateInstance(HELPER_CLASS_ID, kFixtureObjectID));
        INode* node = core()->CreateObjectNode(obj);
        node->SetName(name);
        return node;
    }
    INode* NewMeshNode(const char* name) {
        INode* node = core()->CreateObjectNode(CreateNewTriObject());
        node->SetName(name);
        return node;
    }
    static IParamBlock2* BlockOf(INode* node) { return node->GetObjectRef()->GetParamBlockByID(0); }
    // Opens the Modify panel on the node's object; its first rollout.
    HWND Edit(INode* node) {
        ModifyPanel::Edit(node, node->GetObjectRef());
        IParamMap2* map = BlockOf(node)->GetMap();
        // Null when the block has no open rollout, which callers check before they use the window.
        return map ? map->GetHWnd() : nullptr;
    }

    static std::string Text(HWND w) {
        // Longer text is cut to 255 characters.
        char text[256] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }
    static std::string Text(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

    FixtureStats* stats = nullptr;
};

#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/automation/modal_responder.h"
#include "hostsdk/heap.h"
#include "hostsdk/modify_panel.h"
#include "hostsdk/pick_mode.h"
#include "tests/support/resource_counts.h"
#include "tests/support/scene_fixture.h"

// An object of a node opened for editing as the Modify panel opens it: the host builds the
// rollout from the object's template, and the user works it with the mouse. A test sets what
// it edits with Edit; the rollout is closed and any pick mode left at its end.
class EditedRollout : public SceneTest {
protected:
    void TearDown() override {
        ClearPickMode();
        Close();
        SceneTest::TearDown();
    }
    // Opens `object` of `node`; `marker` is a control that only the expected template has.
    void Edit(INode* node, BaseObject* object, int marker, const std::string& templateName) {
        editedNode = node;
        edited = object;
        markerId = marker;
        markerTemplate = templateName;
        Open();
    }
    void Open() {
        ModifyPanel::Edit(editedNode, edited);
        IParamMap2* map = edited->GetParamBlock(0)->GetMap();
        ASSERT_NE(map, nullptr);
        rollout = map->GetHWnd();
        ASSERT_NE(GetDlgItem(rollout, markerId), nullptr)
            << "the rollout is built from " << markerTemplate;
    }
    void Close() {
        if (!rollout) return;
        ModifyPanel::Close();
        rollout = nullptr;
    }
    HWND Control(int id) { return GetDlgItem(rollout, id); }

    // Closes the open rollout and opens and closes it `times` times more: none of the openings
    // may leave a window, a GDI object or a heap block behind. The first opening made what lives
    // as long as the process: the panel, the image lists.
    void ExpectOpeningsLeaveNothingBehind(int times) {
        Close();
        const int windows = test_support::ThreadWindowCount();
        const int gdi = test_support::LiveGdiObjects();
        const size_t blocks = HostHeapLiveBlocks();
        ASSERT_GT(gdi, 0) << "GDI objects cannot be counted here";
        for (int i = 0; i < times; ++i) {
            Open();
            Close();
        }
        EXPECT_EQ(test_support::ThreadWindowCount(), windows);
        EXPECT_EQ(test_support::LiveGdiObjects(), gdi);
        EXPECT_EQ(HostHeapLiveBlocks(), blocks) << "each opening's dialog procedure is released";
    }

    HWND rollout = nullptr;
    automation::ModalResponder responder;

private:
    INode* editedNode = nullptr;
    BaseObject* edited = nullptr;
    int markerId = 0;
    std::string markerTemplate;
};

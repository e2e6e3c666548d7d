#include <gtest/gtest.h>

#include "control_host.h"
#include "hostsdk/heap.h"
#include "rollout_fixture.h"
#include "tests/support/resource_counts.h"

namespace {

class RolloutLeaks : public RolloutTest {};

// Opens the rollout and uses it as a person would: a typed value, a spin, a pick, a close.
void UseOnce(HWND rollout) {
    SetFocus(GetDlgItem(rollout, IDC_SIZE_EDIT));
    HWND typing = GetFocus();
    SendMessageA(typing, EM_SETSEL, 0, -1);
    TypeText(typing, "3.5");
    PressKey(typing, VK_RETURN);
    ClickAt(GetDlgItem(rollout, IDC_COUNT_SPIN), 2, 1);
    SendMessageA(GetDlgItem(rollout, IDC_GEOM_PICK), BM_CLICK, 0, 0);
    PressKey(GetDlgItem(rollout, IDC_GEOM_PICK), VK_ESCAPE);
}

TEST_F(RolloutLeaks, AHundredOpeningsLeaveNoWindowGdiObjectOrHeapBlockBehind) {
    INode* node = NewFixtureNode("fixture");
    // The first opening makes what lives as long as the process: the panel, the image list.
    UseOnce(Edit(node));
    ModifyPanel::Close();
    const int windows = test_support::ThreadWindowCount();
    const int gdi = test_support::LiveGdiObjects();
    const size_t blocks = HostHeapLiveBlocks();
    ASSERT_GT(gdi, 0) << "GDI objects cannot be counted here";
    for (int i = 0; i < 100; ++i) {
        HWND rollout = Edit(node);
        ASSERT_NE(rollout, nullptr);
        UseOnce(rollout);
        ModifyPanel::Close();
    }
    EXPECT_EQ(test_support::ThreadWindowCount(), windows);
    EXPECT_EQ(test_support::LiveGdiObjects(), gdi);
    EXPECT_EQ(HostHeapLiveBlocks(), blocks);
    EXPECT_EQ(stats->procsMade, 101);
    EXPECT_EQ(stats->procsDeleted, 101);
}

}  // namespace

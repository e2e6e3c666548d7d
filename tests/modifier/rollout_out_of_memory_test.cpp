#include <gtest/gtest.h>

#include <functional>

#include "host/automation/modal_responder.h"
#include "hostsdk/modify_panel.h"
#include "modifier_support.h"
#include "tests/support/failing_heap.h"
#include "tests/support/mesh_builders.h"

// Opening a plug-in's rollout when the host heap runs out at any request lets no exception out
// of the plug-in: the rollout opens, with or without the plug-in's own part.

namespace {

struct EditedCase {
    const char* name;
    // The node and the thing of it to edit.
    std::function<std::pair<INode*, BaseObject*>()> make;
};
void PrintTo(const EditedCase& c, std::ostream* os) {
    *os << c.name;
}

const EditedCase kEdited[] = {
    {"Frame",
     [] {
         TavrinFrame* frame = NewFrame();
         return std::make_pair(GetCOREInterface()->CreateObjectNode(frame),
                               static_cast<BaseObject*>(frame));
     }},
    {"Modifier",
     [] {
         INode* node = GetCOREInterface()->CreateObjectNode(
             NewTriObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
         TavrinModifier* mod = NewModifier();
         node->AddModifier(mod);
         return std::make_pair(node, static_cast<BaseObject*>(mod));
     }},
};

class RolloutOutOfMemory : public SceneTest, public testing::WithParamInterface<EditedCase> {};

TEST_P(RolloutOutOfMemory, OpeningLetsNoExceptionOut) {
    automation::ModalResponder responder;
    const auto edited = GetParam().make();
    core()->SelectNode(edited.first);
    const long requests = HeapRequestsOf([&] {
        ModifyPanel::Edit(edited.first, edited.second);
        ModifyPanel::Close();
    });
    ASSERT_GT(requests, 0);
    for (long granted = 0; granted < requests; ++granted) {
        SCOPED_TRACE(granted);
        {
            HeapRunsOutAfter runsOut(granted);
            EXPECT_NO_THROW(ModifyPanel::Edit(edited.first, edited.second));
        }
        ModifyPanel::Close();
    }
    EXPECT_TRUE(responder.Seen().empty());
}

INSTANTIATE_TEST_SUITE_P(Plugins, RolloutOutOfMemory, testing::ValuesIn(kEdited),
                         [](const testing::TestParamInfo<EditedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

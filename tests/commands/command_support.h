#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/tavrin_object.h"
#include "host/automation/modal_responder.h"
#include "resources/tavrin_resource.h"
#include "tests/support/scene_fixture.h"
#include "tests/support/scratch_folder.h"
#include "uvwfile/uvw_file.h"

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A scene with a frame node being edited, as when the user has it open in the command panel.
class FrameCommandTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        frame = static_cast<TavrinObject*>(CreateInstance(HELPER_CLASS_ID, TAVRIN_CLASS_ID));
        frameNode = core()->CreateObjectNode(frame);
        core()->SelectNode(frameNode);
        frame->BeginEditParams(GetEditInterface(), 0, nullptr);
        ASSERT_NE(frame->GetParamBlock(0)->GetMap(), nullptr);
        rollout = frame->GetParamBlock(0)->GetMap()->GetHWnd();
    }
    void TearDown() override {
        frame->EndEditParams(GetEditInterface(), 0, nullptr);
        SceneTest::TearDown();
    }

    // Windows keeps a top-level owner for a dialog: for one owned by the rollout, the command
    // panel that holds it, never the host's main window.
    HWND OwnerOfDialogs() {
        HWND root = GetAncestor(rollout, GA_ROOT);
        EXPECT_NE(root, core()->GetMAXHWnd());
        return root;
    }

    // Selects no node (count 0), or the frame's node and another one (count 2).
    void SelectNodes(int count, INode* other) {
        core()->ClearNodeSelection();
        if (count == 2) {
            core()->SelectNode(frameNode, 0);
            core()->SelectNode(other, 0);
        }
    }

    // Presses a button of the frame's rollout, as the user does.
    void Press(int id) { SendMessageA(rollout, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    TavrinObject* frame = nullptr;
    INode* frameNode = nullptr;
    HWND rollout = nullptr;
    automation::ModalResponder responder;
};

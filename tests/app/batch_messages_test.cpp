#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app_support.h"
#include "host/app/batch_session.h"
#include "host/app/map_command.h"

namespace {

int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string errors;

void ShowAMessageWithAYesLeft() {
    RunCapturingErrors(
        [] {
            BatchSession session;
            session.Expect(automation::ModalAnswer::Press(IDYES));
            return MessageBoxA(nullptr, "Poly Objects Mismatch", "REMOVE", MB_OK);
        },
        errors);
}

// A question the job expected that never came leaves its Yes unused: the plug-in's next
// message is not that question, and is told all the same (the answer that does not fit it
// fails, as any such answer).
TEST(BatchMessages, AMessageIsToldThoughAnAnswerOfTheJobIsLeft) {
    EXPECT_NONFATAL_FAILURE(ShowAMessageWithAYesLeft(), "unexpected modal window \"REMOVE\"");
    EXPECT_EQ(CountOf(errors, "REMOVE: Poly Objects Mismatch\n"), 1) << errors;
}

TEST(BatchMessages, TheJobsOwnQuestionIsNotTold) {
    int answer = 0;
    RunCapturingErrors(
        [&answer] {
            BatchSession session;
            session.Expect(automation::ModalAnswer::Press(IDYES));
            answer = MessageBoxA(nullptr, "x.uvw already exists", "Save", MB_YESNO);
            return MessageBoxA(nullptr, "Poly Objects Mismatch", "REMOVE", MB_OK);
        },
        errors);
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(errors, "REMOVE: Poly Objects Mismatch\n");
}

class BatchMessagesUnderLoad : public SceneTest {
protected:
    ScratchFolder folder{"batch-messages"};
};

// Every mismatch the modifier reports is told by each of many jobs, while every processor is
// kept busy.
TEST_F(BatchMessagesUnderLoad, EveryJobTellsTheModifiersMessage) {
    MapOptions o;
    o.model = folder.File("model.obj");
    WriteText(o.model, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nf 1 2 3 4\nf 2 5 3\n");
    o.unwrapped = folder.File("unwrapped.obj");
    WriteText(o.unwrapped, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nf 1 2 3\nf 2 5 3 4\n");
    o.out = folder.File("out.obj");

    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&stop] {
            for (volatile unsigned spin = 0; !stop; ++spin) {
            }
        });
    constexpr int kJobs = 12;
    int told = 0;
    std::string errors;
    for (int job = 0; job < kJobs; ++job) {
        std::string these;
        EXPECT_EQ(RunCapturingErrors([&o] { return RunMapCommand(o); }, these), 1);
        told += CountOf(these, "REMOVE: Poly Objects Mismatch\n");
        errors += these;
        ResetScene();
    }
    stop = true;
    for (std::thread& t : load) t.join();
    EXPECT_EQ(told, kJobs) << errors;
}

}  // namespace

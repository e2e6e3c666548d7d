#include <gtest/gtest.h>

#include <string>

#include "host/automation/crash_report.h"
#include "host/automation/modal_responder.h"

namespace {

// A crash names the test that was running.
class CrashContext : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override {
        const std::string context = std::string("in ") + test.test_suite_name() + "." + test.name();
        automation::SetCrashContext(context.c_str());
    }
    void OnTestEnd(const testing::TestInfo&) override { automation::SetCrashContext(""); }
};

// The program's name without its folder and extension.
std::string ProgramName(const char* path) {
    std::string name = path ? path : "test";
    name = name.substr(name.find_last_of("\\/") + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Every test runs under a responder: a modal window that no test expected is answered,
// recorded and fails the test that raised it, so no test can hang on a window.
int main(int argc, char** argv) {
    // A crash ends the program at once with a report, rather than hanging in a debugger.
    automation::ReportCrashes(ProgramName(argv[0]).c_str());
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CrashContext);
    automation::ModalResponder::SetDefaultUnexpected([](const automation::ModalRecord& r) {
        ADD_FAILURE() << "unexpected modal window \"" << r.caption << "\": " << r.text;
    });
    automation::ModalResponder guard;
    return RUN_ALL_TESTS();
}

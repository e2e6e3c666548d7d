#include <gtest/gtest.h>

#include "host/testkit/modal_responder.h"

// Every test runs under a responder: a modal window that no test expected is answered,
// recorded and fails the test that raised it, so no test can hang on a window.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testkit::ModalResponder::SetDefaultUnexpected([](const testkit::ModalRecord& r) {
        ADD_FAILURE() << "unexpected modal window \"" << r.caption << "\": " << r.text;
    });
    testkit::ModalResponder guard;
    return RUN_ALL_TESTS();
}

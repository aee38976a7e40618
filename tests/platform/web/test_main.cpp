// main for the test programs built for the browser.
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // After a sleep through ASYNCIFY, what main returns reaches nobody and
    // Node would exit with 0 whatever failed: the result leaves through exit.
    std::exit(RUN_ALL_TESTS());
}

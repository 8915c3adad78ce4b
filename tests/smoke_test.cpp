/*
 * Passes when the machine fixture sets up and tears down cleanly.
 */
#include "tests/machine_fixture.h"

namespace {
using testing_support::MachineTest;
TEST_F(MachineTest, Smoke) { SUCCEED(); }
}  // namespace

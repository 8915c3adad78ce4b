// A freshly loaded program on a freshly booted headless machine, for every test, with the
// tests' recorder attached to the machine for the test's whole length.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless_host.h"
#include "platform/pc.h"
#include "tests/machine_log.h"
#include "tools/common/headless_machine.h"

namespace testing_support {

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() {
    AttachLog();
    host.SetOutputHandler(NoteOutput);
  }
  ~MachineTest() override { DetachLog(); }

  void Boot(const platform::MachineConfig& config = {}) { tools::BootHeadless(host, config); }
  void SetUp() override { Boot(); }

  // The log entries described as text, from a given index on.
  std::vector<std::string> LogText(std::size_t from = 0) const {
    std::vector<std::string> lines;
    const auto& log = testing_support::Log();
    for (std::size_t i = from; i < log.size(); ++i)
      lines.push_back(testing_support::Describe(log[i]));
    return lines;
  }

  host::HeadlessHost host;
};

}  // namespace testing_support

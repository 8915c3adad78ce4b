// A whole run of the intro on the headless host, keys arriving with every frame, counted by a
// global operator new of this executable: from the first frame shown to the last, nothing is
// allocated.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "host/headless_host.h"
#include "intro/driver.h"
#include "keyboard/keyboard.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

void* Allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  const auto alignment = static_cast<std::size_t>(align);
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  if (void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace {

constexpr std::uint64_t kCycleFrames = 15387;  // the backdrop and one whole cycle

// Every frame brings a key down and up (A, then the grey cursor-right with its E0h prefix);
// one frame brings more bytes than the keyboard queue holds. Escape goes down after two
// whole cycles, so the run passes from page 7 to page 1 and ends by its own path.
std::vector<host::ScriptedKey> Keys() {
  std::vector<host::ScriptedKey> keys;
  for (std::uint64_t frame = 1; frame < 2 * kCycleFrames; ++frame) {
    if (frame % 2 == 0) {
      keys.push_back({frame, 0x1E});
      keys.push_back({frame, 0x9E});
    } else {
      for (std::uint8_t byte : {0xE0, 0x4D, 0xE0, 0xCD}) keys.push_back({frame, byte});
    }
  }
  for (std::size_t i = 0; i < 2 * platform::kKeyboardQueueBytes; ++i) {
    keys.push_back({5000, static_cast<std::uint8_t>(i % 2 == 0 ? 0x30 : 0xB0)});
  }
  keys.push_back({2 * kCycleFrames - 1, 0x01});
  std::stable_sort(
      keys.begin(), keys.end(),
      [](const host::ScriptedKey& a, const host::ScriptedKey& b) { return a.frame < b.frame; });
  return keys;
}

// Counts the allocations between the first frame the host shows and the last.
struct FrameCounts {
  std::uint64_t at_first = 0;
  std::uint64_t at_last = 0;
  std::uint64_t frames = 0;
};
void CountFrames(host::HeadlessHost& host, FrameCounts& counts) {
  host.SetFrameHandler([&counts](const host::Frame& frame) {
    const std::uint64_t now = allocations.load(std::memory_order_relaxed);
    if (frame.number == 1) counts.at_first = now;
    counts.at_last = now;
    counts.frames = frame.number;
  });
}

TEST(FrameLoop, AllocatesNothingFromTheFirstFrameToTheLast) {
  host::HeadlessHost host(Keys());
  FrameCounts counts;
  CountFrames(host, counts);
  tools::BootHeadless(host);
  ASSERT_EQ(platform::RunProgram(intro::RunIntro), 0);

  EXPECT_EQ(counts.frames, 2 * kCycleFrames - 1) << "two whole cycles and the backdrop";
  EXPECT_EQ(intro::PageNumber(), 7);
  EXPECT_EQ(counts.at_last - counts.at_first, 0u)
      << "allocations between the first frame and the last";
}

// The counter itself counts: a run with the tests' usual kind of observer attached allocates
// for every entry it keeps.
TEST(FrameLoop, TheCounterSeesAnObserverThatKeepsEntries) {
  struct Keeper : platform::Observer {
    void Observe(const platform::LogEntry& entry) override { kept.push_back(entry); }
    std::vector<platform::LogEntry> kept;
  } keeper;
  host::HeadlessHost host(Keys());
  FrameCounts counts;
  CountFrames(host, counts);
  tools::BootHeadless(host);
  platform::SetObserver(&keeper);
  ASSERT_EQ(platform::RunProgram(intro::RunIntro), 0);
  platform::SetObserver(nullptr);
  EXPECT_GT(counts.at_last - counts.at_first, 0u);
}

}  // namespace

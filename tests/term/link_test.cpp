// The line: bytes go out whole and in order, never blocking, and a gone reader is noticed.
#include "host/term/link.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace host::term {
namespace {

TEST(LinkTest, AFullPipeNeverBlocksAndEverythingArrivesInOrder) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string sent;
  {
    Link link(p[1], 0);
    // Far more than a pipe holds: Send returns with bytes still pending.
    for (int i = 0; i < 200'000; ++i) sent += static_cast<char>('a' + i % 26);
    link.Send(sent, SteadyNow());
    EXPECT_FALSE(link.Idle());
    EXPECT_TRUE(link.wants_writable());
    std::string got;
    std::thread reader([&] {
      const int flags = fcntl(p[0], F_GETFL);
      fcntl(p[0], F_SETFL, flags & ~O_NONBLOCK);
      char buffer[65536];
      while (got.size() < sent.size()) {
        const ssize_t n = read(p[0], buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
      }
    });
    EXPECT_TRUE(link.Drain(SteadyNow() + std::chrono::seconds(10)));
    reader.join();
    EXPECT_EQ(got == sent, true) << got.size() << " of " << sent.size() << " bytes arrived";
    EXPECT_EQ(link.bytes_written(), sent.size());
  }
  // The pipe's own descriptor stayed blocking for everyone else.
  EXPECT_EQ(fcntl(p[1], F_GETFL) & O_NONBLOCK, 0);
  close(p[0]);
  close(p[1]);
}

TEST(LinkTest, TheBucketHoldsTheRate) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  Link link(p[1], 9600);  // 960 bytes a second
  const Nanoseconds start = SteadyNow();
  link.Send(std::string(2000, 'x'), start);
  // At once, only the bucket's worth (20 ms of the line).
  EXPECT_LE(link.bytes_written(), 20u);
  ASSERT_TRUE(link.NextTokens().has_value());
  // A second on the line's clock, looked at every 10 ms: about 960 bytes more.
  for (int ms = 10; ms <= 1000; ms += 10) link.Pump(start + std::chrono::milliseconds(ms));
  EXPECT_GE(link.bytes_written(), 950u);
  EXPECT_LE(link.bytes_written(), 980u);
  close(p[0]);
  close(p[1]);
}

TEST(LinkTest, AReaderGoneIsNoticed) {
  signal(SIGPIPE, SIG_IGN);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  Link link(p[1], 0);
  link.Send("frame", SteadyNow());
  EXPECT_TRUE(link.gone());
  EXPECT_EQ(link.error(), EPIPE);
  close(p[1]);
}

}  // namespace
}  // namespace host::term

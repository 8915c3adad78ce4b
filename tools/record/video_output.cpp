// The video output: ffmpeg as a child process fed through a pipe.
#include "tools/record/video_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/vga_clock.h"
#include "tools/record/pending_file.h"
#include "tools/record/stop_signal.h"

namespace record {
namespace {

// The VGA's refresh: 25.175 MHz dot clock over 800 x 449 dots a frame.
constexpr std::uint64_t kDotClock = host::kVgaDotClockHz;
constexpr std::uint64_t kDotsPerFrame = host::kVgaDotsPerFrame;

// The first sixtieth-of-a-second tick at or after the start of VGA frame `index` (0-based).
std::uint64_t FirstTickAtOrAfter(std::uint64_t index) {
  const std::uint64_t num = index * 60 * kDotsPerFrame;
  return (num + kDotClock - 1) / kDotClock;
}

// How long a stopped ffmpeg is given to end on SIGTERM before SIGKILL.
constexpr int kGraceMilliseconds = 500;
// How long an ffmpeg that closed its input is given to end by itself.
constexpr int kClosedInputMilliseconds = 5000;

// How a wait for the child ended.
enum class Waited : std::uint8_t { kEnded, kStopped, kTimedOut };

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "it exited with code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
  return "it ended abnormally";
}

// The first bytes of the container: "ftyp" at offset 4 of an MP4, the EBML magic of a WebM.
// Gives empty when the file looks like one, otherwise what is wrong.
std::string CheckContainer(int fd, Format format) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::string("cannot read it: ") + std::strerror(errno);
  if (status.st_size == 0) return "it wrote nothing";
  unsigned char head[8] = {};
  const ssize_t got = pread(fd, head, sizeof head, 0);
  if (got < 0) return std::string("cannot read it: ") + std::strerror(errno);
  const bool mp4 = got >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0;
  const bool webm = got >= 4 && std::memcmp(head, "\x1A\x45\xDF\xA3", 4) == 0;
  if (format == Format::kMp4 && !mp4) return "what it wrote is not an MP4 file";
  if (format == Format::kWebm && !webm) return "what it wrote is not a WebM file";
  return {};
}

// ffmpeg as a child: fed through a pipe that never blocks the recorder, waited for with a
// poll that a stop signal ends, and stopped (SIGTERM, then SIGKILL) when the recording is not
// completed. It is also killed if the recorder dies (PR_SET_PDEATHSIG).
class VideoOutput : public FrameOutput {
 public:
  explicit VideoOutput(const RecordOptions& options)
      : options_(options), scaler_(options.scale, options.aspect) {}

  ~VideoOutput() override {
    // An unfinished video: ffmpeg is stopped and its file goes with the pending one.
    ClosePipe();
    StopChild();
  }

  bool Open(std::string& error) {
    const std::string ffmpeg = FindOnPath("ffmpeg");
    if (ffmpeg.empty()) {
      error = "ffmpeg is needed for " + options_.out +
              " but is not on the PATH (Debian: apt-get install ffmpeg)";
      return false;
    }
    if (!file_.Create(options_.out, error)) return false;
    rgb_.resize(scaler_.frame_bytes());
    return Start(ffmpeg, error);
  }

  void Frame(std::uint64_t frame, const std::uint8_t* display,
             const platform::DacTable& dac) override {
    if (!VideoKeepsFrame(frame, options_.fps)) return;
    scaler_.Render(display, dac, rgb_.data());
    const std::uint8_t* at = rgb_.data();
    std::size_t left = rgb_.size();
    while (left > 0) {
      ThrowIfStopped();
      const ssize_t written = write(pipe_, at, left);
      if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
        // Full: wait until ffmpeg takes more, or a stop signal.
        pollfd waits[2] = {{pipe_, POLLOUT, 0}, {StopSignalFd(), POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 && errno != EINTR) ThrowSystem("cannot wait for ffmpeg");
        continue;
      }
      if (written <= 0) {
        const int code = written < 0 ? errno : EPIPE;
        ClosePipe();
        int status = 0;
        const Waited waited = WaitForChild(kClosedInputMilliseconds, status);
        if (waited == Waited::kStopped) ThrowIfStopped();
        const std::string how = waited == Waited::kEnded
                                    ? DescribeStatus(status)
                                    : "it was still running after closing its input";
        throw std::runtime_error("ffmpeg stopped taking frames (" +
                                 std::string(std::strerror(code)) + "): " + how + "; nothing kept");
      }
      at += written;
      left -= static_cast<std::size_t>(written);
    }
    ++frames_;
  }

  void Finish() override {
    ClosePipe();
    int status = 0;
    if (WaitForChild(-1, status) != Waited::kEnded) ThrowIfStopped();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error("ffmpeg failed: " + DescribeStatus(status) + "; nothing kept");
    }
    const std::string wrong = CheckContainer(file_.fd(), options_.format);
    if (!wrong.empty()) throw std::runtime_error("ffmpeg failed: " + wrong + "; nothing kept");
    std::string error;
    if (!file_.Commit(error)) throw std::runtime_error(error);
  }

  std::string Summary() const override {
    return std::to_string(frames_) + " video frames of " + std::to_string(scaler_.width()) + "x" +
           std::to_string(scaler_.height()) + " at " + VideoRate(options_.fps) + " a second";
  }

 private:
  // ffmpeg writes the pending file through this descriptor when the file has no name.
  static constexpr int kOutputFd = 3;

  [[noreturn]] static void ThrowSystem(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
  }

  std::vector<std::string> Arguments(const std::string& ffmpeg) const {
    const std::string size =
        std::to_string(scaler_.width()) + "x" + std::to_string(scaler_.height());
    std::vector<std::string> args = {ffmpeg,
                                     "-hide_banner",
                                     "-nostats",
                                     "-loglevel",
                                     "error",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgb24",
                                     "-s",
                                     size,
                                     "-framerate",
                                     VideoRate(options_.fps),
                                     "-i",
                                     "pipe:0",
                                     "-fflags",
                                     "+bitexact",
                                     "-map_metadata",
                                     "-1"};
    if (options_.format == Format::kMp4) {
      args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt",
                               "yuv420p", "-movflags", "+faststart", "-f", "mp4"});
    } else {
      args.insert(args.end(),
                  {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good",
                   "-cpu-used", "4", "-row-mt", "1", "-pix_fmt", "yuv420p", "-f", "webm"});
    }
    // An unnamed file is reached through ffmpeg's own link to the descriptor it inherits;
    // "file:" keeps a hidden name that looks like a protocol ("http:...") a plain file.
    const std::string target = file_.temp_path().empty()
                                   ? "/proc/self/fd/" + std::to_string(kOutputFd)
                                   : file_.temp_path();
    args.insert(args.end(), {"-y", "file:" + target});
    return args;
  }

  bool Start(const std::string& ffmpeg, std::string& error) {
    std::vector<std::string> args = Arguments(ffmpeg);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    auto fail = [&](const std::string& what, int code) {
      error = what + ": " + std::strerror(code);
      return false;
    };
    int frames[2];
    if (pipe2(frames, O_CLOEXEC) != 0) return fail("cannot start ffmpeg", errno);
    int report[2];  // the child's exec error; closed by a successful exec
    if (pipe2(report, O_CLOEXEC) != 0) {
      const int code = errno;
      close(frames[0]);
      close(frames[1]);
      return fail("cannot start ffmpeg", code);
    }
    const int output = file_.temp_path().empty() ? file_.fd() : -1;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
      const int keep = output >= 0 ? fcntl(output, F_DUPFD, 10) : -1;
      const int null = open("/dev/null", O_WRONLY);
      if (dup2(frames[0], STDIN_FILENO) < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0 ||
          (output >= 0 && (keep < 0 || dup2(keep, kOutputFd) < 0))) {
        const int code = errno;
        [[maybe_unused]] const ssize_t ignored = write(report[1], &code, sizeof code);
        _exit(127);
      }
      // ffmpeg's own messages go to our standard error; it starts with the usual signals.
      struct sigaction defaults {};
      defaults.sa_handler = SIG_DFL;
      sigemptyset(&defaults.sa_mask);
      for (const int number : {SIGPIPE, SIGXFSZ}) sigaction(number, &defaults, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execv(ffmpeg.c_str(), argv.data());
      const int code = errno;
      [[maybe_unused]] const ssize_t ignored = write(report[1], &code, sizeof code);
      _exit(127);
    }
    const int fork_error = errno;
    close(frames[0]);
    close(report[1]);
    if (child < 0) {
      close(frames[1]);
      close(report[0]);
      return fail("cannot start " + ffmpeg, fork_error);
    }
    child_ = child;
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
    int code = 0;
    ssize_t got;
    while ((got = read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == sizeof code) {
      close(frames[1]);
      int status = 0;
      WaitForChild(-1, status);
      StopChild();
      return fail("cannot start " + ffmpeg, code);
    }
    pipe_ = frames[1];
    // Writes never block: a full pipe is waited on with poll, which a stop signal ends.
    fcntl(pipe_, F_SETFL, fcntl(pipe_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  void ClosePipe() {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
  }

  // Waits up to `milliseconds` (-1: no limit) for ffmpeg to end, or, when `stoppable`, until a
  // stop signal. `status` is its wait status when it ended.
  Waited WaitForChild(int milliseconds, int& status, bool stoppable = true) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (child_ > 0) {
      const pid_t done = waitpid(child_, &status, WNOHANG);
      if (done == child_ || (done < 0 && errno != EINTR)) {
        if (done < 0) status = 0;
        ForgetChild();
        return Waited::kEnded;
      }
      if (stoppable && StopSignal() != 0) return Waited::kStopped;
      int wait = -1;
      if (milliseconds >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Waited::kTimedOut;
        wait = static_cast<int>(left.count());
      }
      // Without a pidfd (an older kernel) the child is looked at every 20 ms.
      if (pidfd_ < 0) wait = wait < 0 ? 20 : std::min(wait, 20);
      // (poll passes over a descriptor of -1.)
      pollfd waits[2] = {{pidfd_, POLLIN, 0}, {stoppable ? StopSignalFd() : -1, POLLIN, 0}};
      poll(waits, 2, wait);
    }
    return Waited::kEnded;
  }

  // Ends ffmpeg if it still runs: SIGTERM, then SIGKILL after a short grace; always reaped.
  void StopChild() {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    int status = 0;
    // The stop signal that may have brought us here does not cut the grace short.
    if (WaitForChild(kGraceMilliseconds, status, false) == Waited::kEnded) return;
    kill(child_, SIGKILL);
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    ForgetChild();
  }

  void ForgetChild() {
    child_ = 0;
    if (pidfd_ >= 0) close(pidfd_);
    pidfd_ = -1;
  }

  RecordOptions options_;
  FrameScaler scaler_;
  PendingFile file_;
  std::vector<std::uint8_t> rgb_;
  pid_t child_ = 0;
  int pidfd_ = -1;
  int pipe_ = -1;
  std::uint64_t frames_ = 0;
};

}  // namespace

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
    struct stat status {};
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

bool VideoKeepsFrame(std::uint64_t frame, int fps) {
  if (fps == 35) return (frame - 1) % 2 == 0;
  if (fps == 60) {
    // Kept when a tick falls within the frame's time on the screen.
    const std::uint64_t index = frame - 1;
    return FirstTickAtOrAfter(index) < FirstTickAtOrAfter(index + 1);
  }
  return true;
}

std::uint64_t VideoFrames(std::uint64_t vga_frames, int fps) {
  if (fps == 35) return (vga_frames + 1) / 2;
  if (fps == 60) return FirstTickAtOrAfter(vga_frames);
  return vga_frames;
}

std::string VideoRate(int fps) {
  if (fps == 35) return std::to_string(kDotClock) + "/" + std::to_string(2 * kDotsPerFrame);
  if (fps == 60) return "60";
  return std::to_string(kDotClock) + "/" + std::to_string(kDotsPerFrame);
}

std::unique_ptr<FrameOutput> OpenVideoOutput(const RecordOptions& options, std::string& error) {
  auto output = std::make_unique<VideoOutput>(options);
  if (!output->Open(error)) return nullptr;
  return output;
}

}  // namespace record

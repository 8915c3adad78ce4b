// The video output: ffmpeg as a child process fed through a pipe.
#include "tools/record/video_output.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/vga_clock.h"
#include "tools/record/pending_file.h"

extern char** environ;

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

class VideoOutput : public FrameOutput {
 public:
  explicit VideoOutput(const RecordOptions& options)
      : options_(options), scaler_(options.scale, options.aspect) {}

  ~VideoOutput() override {
    // An unfinished video: ffmpeg is stopped and its file goes with the pending one.
    ClosePipe();
    if (child_ > 0) {
      kill(child_, SIGTERM);
      int status = 0;
      while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
    }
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
      const ssize_t written = write(pipe_, at, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        ClosePipe();
        throw std::runtime_error("ffmpeg stopped taking frames: " + WaitForFfmpeg());
      }
      at += written;
      left -= static_cast<std::size_t>(written);
    }
    ++frames_;
  }

  void Finish() override {
    ClosePipe();
    const std::string failure = WaitForFfmpeg();
    if (!failure.empty()) throw std::runtime_error("ffmpeg failed: " + failure + "; nothing kept");
    std::string error;
    if (!file_.Commit(error)) throw std::runtime_error(error);
  }

  std::string Summary() const override {
    return std::to_string(frames_) + " video frames of " + std::to_string(scaler_.width()) + "x" +
           std::to_string(scaler_.height()) + " at " + VideoRate(options_.fps) + " a second";
  }

 private:
  bool Start(const std::string& ffmpeg, std::string& error) {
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
    // "file:" keeps a name that looks like a protocol ("http:...") a plain file.
    args.insert(args.end(), {"-y", "file:" + file_.temp_path()});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // ffmpeg's own messages go to our standard error; a signal to the recorder is handled
    // by the recorder, which then ends the pipe.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int spawned =
        posix_spawn(&child_, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (spawned != 0) {
      close(ends[1]);
      child_ = 0;
      error = "cannot start " + ffmpeg + ": " + std::strerror(spawned);
      return false;
    }
    pipe_ = ends[1];
    return true;
  }

  void ClosePipe() {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
  }

  // Waits for ffmpeg to end: empty when it succeeded, otherwise how it ended.
  std::string WaitForFfmpeg() {
    if (child_ <= 0) return "it was not running";
    int status = 0;
    pid_t done;
    while ((done = waitpid(child_, &status, 0)) < 0 && errno == EINTR) {
    }
    child_ = 0;
    if (done < 0) return std::string("cannot wait for it: ") + std::strerror(errno);
    if (WIFEXITED(status)) {
      return WEXITSTATUS(status) == 0
                 ? std::string()
                 : "it exited with code " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
    return "it ended abnormally";
  }

  RecordOptions options_;
  FrameScaler scaler_;
  PendingFile file_;
  std::vector<std::uint8_t> rgb_;
  pid_t child_ = 0;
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

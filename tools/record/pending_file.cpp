// Files put under their name only when complete: unnamed (O_TMPFILE) and linked in, or hidden
// and renamed.
#include "tools/record/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace record {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name short enough for any folder: the asked name may already be as long as the
// file system allows.
constexpr const char* kHiddenPrefix = ".zorvex-record.";

// mkstemp makes the file private; a finished recording gets the usual mode under the umask.
void SetUsualMode(int fd) {
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

// Links the unnamed file `fd` in as `target`, which must not exist yet.
int LinkUnnamed(int fd, const std::string& target) {
  if (linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return -1;
  // AT_EMPTY_PATH needs a capability; /proc's link to the descriptor does not.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

PendingFile::~PendingFile() {
  Discard();
}

int PendingFile::fd() const {
  return stream_ == nullptr ? -1 : fileno(stream_);
}

bool PendingFile::Create(const std::string& path, std::string& error) {
  Discard();
  auto fail = [&](int code) {
    error = "cannot write " + path + ": " + std::strerror(code);
    return false;
  };
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    error = "cannot write " + path + ": it is a folder";
    return false;
  }
  const std::string folder = FolderOf(path);
  const std::string open_folder = folder.empty() ? "." : folder;
  errno = 0;
  const long name_max = pathconf(open_folder.c_str(), _PC_NAME_MAX);
  if (name_max < 0 && errno != 0) return fail(errno);
  if (name_max > 0 && NameOf(path).size() > static_cast<std::size_t>(name_max)) {
    return fail(ENAMETOOLONG);
  }
  // Not inherited by a program the recorder starts (ffmpeg is given it on purpose).
  int fd = open(open_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  std::string hidden;
  if (fd < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
    std::string name = folder + kHiddenPrefix + "XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    SetUsualMode(fd);
    hidden = buffer.data();
  }
  stream_ = fdopen(fd, "w+b");
  if (stream_ == nullptr) {
    const int code = errno;
    close(fd);
    if (!hidden.empty()) unlink(hidden.c_str());
    return fail(code);
  }
  path_ = path;
  temp_path_ = hidden;
  return true;
}

bool PendingFile::Commit(std::string& error) {
  if (stream_ == nullptr) {
    error = "cannot write " + path_ + ": nothing was opened";
    return false;
  }
  auto fail = [&](int code) {
    error = "cannot write " + path_ + ": " + std::strerror(code);
    Discard();
    return false;
  };
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) return fail(errno);
  if (temp_path_.empty()) {
    const int fd = fileno(stream_);
    if (LinkUnnamed(fd, path_) != 0) {
      if (errno != EEXIST) return fail(errno);
      // A file is there already: linked in under a hidden name, then renamed over it.
      std::random_device random;
      std::string hidden;
      for (int attempt = 0; attempt < 100; ++attempt) {
        hidden = FolderOf(path_) + kHiddenPrefix + std::to_string(random() % 1000000);
        if (LinkUnnamed(fd, hidden) == 0) break;
        if (errno != EEXIST) return fail(errno);
        hidden.clear();
      }
      if (hidden.empty()) return fail(EEXIST);
      if (std::rename(hidden.c_str(), path_.c_str()) != 0) {
        const int code = errno;
        unlink(hidden.c_str());
        return fail(code);
      }
    }
  } else if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    return fail(errno);
  }
  temp_path_.clear();
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!closed) {
    // A file system that reports a write error only at close: nothing is kept after all.
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    unlink(path_.c_str());
    return false;
  }
  return true;
}

void PendingFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

bool CanCreateBeside(const std::string& path, std::string& error) {
  PendingFile probe;
  return probe.Create(path, error);
}

}  // namespace record

// Closed standard descriptors opened on /dev/null.
#include "host/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one (those below are open by now), so open gives it.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) return;
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace host

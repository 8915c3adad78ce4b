// A file that appears under the asked name only when it is complete, so a failed or interrupted
// recording never leaves a half file there. Where the file system has unnamed files (O_TMPFILE)
// it is written without a name and linked in at the end, so even a killed recorder leaves
// nothing; elsewhere it is written under a short hidden name beside the asked one and renamed.
#pragma once

#include <cstdio>
#include <string>

namespace record {

class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();  // drops the file unless it was committed

  // Opens the file for reading and writing. Gives false and a reason when the name or its
  // folder cannot take it.
  bool Create(const std::string& path, std::string& error);
  std::FILE* stream() const { return stream_; }
  int fd() const;
  // The hidden file's name, or empty when the file has none (unnamed until Commit).
  const std::string& temp_path() const { return temp_path_; }
  // Flushes and puts the file under the asked name (an existing file there is replaced).
  bool Commit(std::string& error);
  // Closes and drops the file.
  void Discard();

 private:
  std::string path_;
  std::string temp_path_;
  std::FILE* stream_ = nullptr;
};

// Whether files can be created under `path` (its folder and the length of its name).
bool CanCreateBeside(const std::string& path, std::string& error);

}  // namespace record

// A file written under a temporary name beside the asked one and renamed to it only when it is
// complete, so a failed or interrupted recording never leaves a half file under that name.
#pragma once

#include <cstdio>
#include <string>

namespace record {

class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();  // removes the temporary file unless it was committed

  // Creates "<folder>/.<name>.XXXXXX" for writing. Gives false and a reason when it cannot.
  bool Create(const std::string& path, std::string& error);
  std::FILE* stream() const { return stream_; }
  // The temporary file's name, for a program that writes the file itself.
  const std::string& temp_path() const { return temp_path_; }
  // Flushes, closes and renames the temporary file to the asked name.
  bool Commit(std::string& error);
  // Closes and removes the temporary file.
  void Discard();

 private:
  std::string path_;
  std::string temp_path_;
  std::FILE* stream_ = nullptr;
};

// Whether files can be created in the folder of `path` (tried with a temporary file).
bool CanCreateBeside(const std::string& path, std::string& error);

}  // namespace record

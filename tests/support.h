// Small helpers shared by the tests: a scratch folder per test, whole-file
// reads and writes, and the seeded data generator of the LZHUF vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen.h"
#include "os/file.h"

// A fresh folder under the build's temporary area, removed at destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Bytes ReadAll(const std::string& path);
// The names in a folder that end in `ending` (temporaries left behind).
std::vector<std::string> NamesEndingIn(const std::string& folder, const std::string& ending);
// A new output file at path, whatever was there before removed first.
FileHandle FreshOutput(const std::string& path);
bool Exists(const std::string& path);
void WriteAll(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);
std::string DataPath(const std::string& name);  // a file under tests/data
Bytes DataFile(const std::string& name);


// Joins the payloads of a block stream: the published LZHUF layout.
Bytes StreamPayload(const Bytes& stream);
// Frames published LZHUF bytes as a block stream.
Bytes FrameStream(const Bytes& lzhuf);

// Runs a command through the shell; returns its exit status, with its
// standard output and standard error captured.
struct CommandResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};
CommandResult RunCommand(const std::string& command);
std::string Quote(const std::string& text);

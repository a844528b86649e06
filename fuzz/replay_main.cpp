// Replays saved inputs through a fuzz target as an ordinary program: every
// file named, and every file in every folder named. This is how CTest runs
// the seed corpora and every input that ever made a target fail.
//
// A named path that is missing, a folder without a file and a file that
// cannot be read fail the run: a wrong path must not pass for a clean replay.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool Replay(const std::filesystem::path& file, int* count) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: %s: cannot be read\n", file.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  ++*count;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE|FOLDER...\n", argc > 0 ? argv[0] : "replay");
    return 2;
  }
  int count = 0;
  bool sound = true;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p = argv[i];
    std::error_code ignored;
    if (std::filesystem::is_directory(p, ignored)) {
      int before = count;
      for (const auto& entry : std::filesystem::directory_iterator(p)) {
        if (entry.is_regular_file()) sound &= Replay(entry.path(), &count);
      }
      if (count == before) {
        std::fprintf(stderr, "replay: %s: the folder holds no input\n", argv[i]);
        sound = false;
      }
    } else if (std::filesystem::exists(p, ignored)) {
      sound &= Replay(p, &count);
    } else {
      std::fprintf(stderr, "replay: %s: no such file or folder\n", argv[i]);
      sound = false;
    }
  }
  std::printf("replayed %d inputs\n", count);
  return sound ? 0 : 1;
}

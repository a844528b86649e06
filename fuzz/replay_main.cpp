// Replays saved inputs through a fuzz target as an ordinary program: every
// file named, and every file in every folder named. This is how CTest runs
// the seed corpora and every input that ever made a target fail.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Replay(const std::filesystem::path& file, int* count) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  ++*count;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p = argv[i];
    std::error_code ignored;
    if (std::filesystem::is_directory(p, ignored)) {
      for (const auto& entry : std::filesystem::directory_iterator(p)) {
        if (entry.is_regular_file()) Replay(entry.path(), &count);
      }
    } else if (std::filesystem::exists(p, ignored)) {
      Replay(p, &count);
    }
  }
  std::printf("replayed %d inputs\n", count);
  return 0;
}

// Throughput of the block stream: CompressStream and ExpandStream between
// real files, on the reference-vector inputs and an 8 MB mixed input. Every
// benchmark first checks that what it times decodes back to its input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "datagen.h"
#include "core/lzhuf/stream.h"

namespace {

// Name does double duty as the benchmark's label and the stem of its scratch files, so it must
// differ between rows: "mixed" and "mixed8M" share a Kind, yet their files stay apart.
struct Input {
  const char* Name;
  const char* Kind;
  size_t Size;
  uint32_t Seed;
};

const Input Inputs[] = {
    {"text", "text", 400000, 11},     {"mixed", "mixed", 300000, 13},
    {"random", "random", 65536, 7},   {"allbytes", "allbytes", 4096, 1},
    {"mixed8M", "mixed", 8000000, 5},
};

// The static initialiser makes the folder on the first call, and every later call in the process
// reuses it.
std::string Scratch(const std::string& name) {
  static std::string dir = [] {
    char base[] = "/tmp/lumivert-bench-XXXXXX";
    if (mkdtemp(base) == nullptr) std::abort();
    return std::string(base);
  }();
  return dir + "/" + name;
}

void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening, unlinking, creating and closing the files all fall inside the timed loop, since the
// benchmark calls this whole function each iteration. The old output is unlinked first so that
// every run starts from a new file. A nonzero result means success.
int Compress(const std::string& from, const std::string& to, int32_t size) {
  FileHandle in = FileOpenRead(from.c_str());
  unlink(to.c_str());
  FileHandle out = FileCreateNew(to.c_str());
  int ok = CompressStream(in, out, size);
  FileClose(in);
  FileClose(out);
  return ok;
}

int Expand(const std::string& from, const std::string& to) {
  FileHandle in = FileOpenRead(from.c_str());
  unlink(to.c_str());
  FileHandle out = FileCreateNew(to.c_str());
  int ok = ExpandStream(in, out);
  FileClose(in);
  FileClose(out);
  return ok;
}

// Makes the input and its stream once, and proves the round trip.
bool Prepare(const Input& input, std::string* raw, std::string* packed) {
  *raw = Scratch(std::string(input.Name) + ".in");
  *packed = Scratch(std::string(input.Name) + ".lzs");
  Bytes data = Generate(input.Kind, input.Size, input.Seed);
  Write(*raw, data);
  std::string back = Scratch(std::string(input.Name) + ".back");
  // The chain stops at the first failure, so the bytes are compared only after both directions
  // report success.
  return Compress(*raw, *packed, static_cast<int32_t>(data.size())) && Expand(*packed, back) &&
         Read(back) == data;
}

void BM_CompressStream(benchmark::State& state, const Input& input) {
  std::string raw, packed;
  // This runs before the loop over state, which is where timing starts, so making the input and
  // checking it cost nothing in the result.
  if (!Prepare(input, &raw, &packed)) {
    state.SkipWithError("round trip failed");
    return;
  }
  std::string out = Scratch(std::string(input.Name) + ".c");
  for (auto _ : state) {
    if (!Compress(raw, out, static_cast<int32_t>(input.Size))) state.SkipWithError("compress failed");
  }
  // Throughput counts uncompressed bytes, here and in BM_ExpandStream, so the two rates can be
  // compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.Size));
  // Packed size over raw size, taken from the last iteration's output: 100000 bytes from 400000
  // would show 0.25, and smaller is better.
  state.counters["ratio"] = static_cast<double>(Read(out).size()) / static_cast<double>(input.Size);
}

void BM_ExpandStream(benchmark::State& state, const Input& input) {
  std::string raw, packed;
  if (!Prepare(input, &raw, &packed)) {
    state.SkipWithError("round trip failed");
    return;
  }
  std::string out = Scratch(std::string(input.Name) + ".e");
  for (auto _ : state) {
    if (!Expand(packed, out)) state.SkipWithError("expand failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.Size));
}

int Register() {
  for (const Input& input : Inputs) {
    // Wall-clock time: the encoder's match search runs on other threads.
    benchmark::RegisterBenchmark((std::string("CompressStream/") + input.Name).c_str(), BM_CompressStream, input)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // No UseRealTime here, so the library's default of CPU time applies.
    benchmark::RegisterBenchmark((std::string("ExpandStream/") + input.Name).c_str(), BM_ExpandStream, input)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}

// Initialising this constant runs Register before main, so the benchmarks exist by the time
// BENCHMARK_MAIN looks for them. The 0 it returns only gives the constant a value.
const int Registered = Register();

}  // namespace

BENCHMARK_MAIN();

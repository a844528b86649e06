// Whole automatic builds, as a user runs them: `lumivert -a` of an 8 MB
// projector, plain and compressed, timed and with the peak memory of the
// process (its maximum resident set). The installer written is checked with
// lumivert-glue verify before anything is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "datagen.h"

namespace {

// Made on the first call and kept for the whole process, so the benchmarks below share the same
// projector, settings and setup.exe paths.
std::string Folder() {
  static std::string dir = [] {
    char base[] = "/tmp/lumivert-build-bench-XXXXXX";
    if (mkdtemp(base) == nullptr) std::abort();
    return std::string(base);
  }();
  return dir;
}

// Runs a program; its exit status and peak resident memory in KiB.
int Spawn(const std::vector<std::string>& argv, const std::string& env, long* max_rss_kib) {
  pid_t pid = fork();
  if (pid == 0) {
    // putenv keeps the pointer instead of a copy, which works because env lives until execv
    // replaces the process. In the child, it leaves the benchmark's own environment unchanged.
    if (!env.empty()) putenv(const_cast<char*>(env.c_str()));
    // A failed redirection ends the child with 126 and a failed execv with 127; a child killed by
    // a signal is reported as 128. A caller that tests for 0 catches all three.
    if (freopen("/dev/null", "w", stderr) == nullptr || freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 reports this one child's usage. getrusage would give the maximum over the children so
  // far, so a small build after a large one would show the larger figure.
  wait4(pid, &status, 0, &usage);
  if (max_rss_kib) *max_rss_kib = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

void WriteProject(const std::string& dir, size_t size, bool compress) {
  static std::string made;
  std::string projector = dir + "/MOVIE.EXE";
  // The key is path plus size: the plain and compressed runs of 8000000 bytes share one projector,
  // and a run of 32000000 replaces it. The settings below are rewritten on each call because
  // compress differs.
  if (made != projector + std::to_string(size)) {
    Bytes data = Generate("mixed", size, 5);
    data[0] = 'M';
    data[1] = 'Z';
    std::ofstream(projector, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                     static_cast<std::streamsize>(data.size()));
    made = projector + std::to_string(size);
  }
  std::string config = dir + "/config/lumivert";
  std::string mkdir = "mkdir -p '" + config + "'";
  if (std::system(mkdir.c_str()) != 0) std::abort();
  std::ofstream(config + "/Lumivert.ini") << "[Lumivert]\nProjectorFile=" << projector << "\nInstaller=" << dir
                                          << "/setup.exe\nCompressInstaller=" << (compress ? 1 : 0) << "\n";
}

void BM_AutomaticBuild(benchmark::State& state, bool compress) {
  auto size = static_cast<size_t>(state.range(0));
  std::string dir = Folder();
  WriteProject(dir, size, compress);
  std::string env = "XDG_CONFIG_HOME=" + dir + "/config";
  long rss = 0;
  if (Spawn({LUMIVERT_PROGRAM, "-a"}, env, &rss) != 0 ||
      Spawn({LUMIVERT_GLUE_TOOL, "verify", dir + "/setup.exe"}, "", nullptr) != 0) {
    state.SkipWithError("the build or its check failed");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    if (Spawn({LUMIVERT_PROGRAM, "-a"}, env, &rss) != 0) state.SkipWithError("build failed");
    // Keeps the largest figure of the timed builds; the checking build above does not count.
    if (rss > peak) peak = rss;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
  state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
}

}  // namespace

// The work happens in child processes, which this process's CPU time would miss, so wall-clock
// time is used.
BENCHMARK_CAPTURE(BM_AutomaticBuild, plain, false)->Arg(8000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AutomaticBuild, compressed, true)->Arg(8000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AutomaticBuild, plain, false)->Arg(32000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AutomaticBuild, compressed, true)->Arg(32000000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

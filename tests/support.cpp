#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "lzhuf/stream.h"
#include "platform/bytes.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string base = fs::temp_directory_path().string() + "/lumivert-test-XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) std::abort();
  path_ = name.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return fs::exists(path); }

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteAll(path, Bytes(text.begin(), text.end()));
}

std::string DataPath(const std::string& name) { return std::string(LUMIVERT_TEST_DATA) + "/" + name; }
Bytes DataFile(const std::string& name) { return ReadAll(DataPath(name)); }

namespace {

struct Lcg {
  uint32_t x;
  uint8_t Next() {
    x = x * 1664525u + 1013904223u;
    return static_cast<uint8_t>(x >> 24);
  }
};

const char* const Words[] = {
    "the", "installer", "screensaver", "picture", "preview", "window", "settings", "message",
    "archive", "entry", "block", "stream", "compress", "expand", "record", "marker",
    "projector", "movie", "director", "file", "folder", "path", "name", "size",
    "offset", "kind", "data", "link", "of", "and", "to", "in",
    "is", "it", "for", "on", "with", "as", "by", "at",
    "from", "this", "that", "a", "an"};
constexpr size_t WordCount = sizeof Words / sizeof Words[0];

}  // namespace

Bytes Generate(const std::string& kind, size_t size, uint32_t seed) {
  Lcg r{seed};
  Bytes out;
  if (kind == "random") {
    while (out.size() < size) out.push_back(r.Next());
  } else if (kind == "text") {
    while (out.size() < size) {
      std::string w = Words[r.Next() % WordCount];
      out.insert(out.end(), w.begin(), w.end());
      out.push_back(r.Next() % 13 == 0 ? '\n' : ' ');
    }
  } else if (kind == "run") {
    out.assign(size, 'a');
  } else if (kind == "spaces") {
    std::string s = "     leading spaces, then some text";
    out.assign(s.begin(), s.end());
  } else if (kind == "allbytes") {
    for (size_t i = 0; out.size() < size; ++i) out.push_back(static_cast<uint8_t>(i * (1 + i / 256)));
  } else if (kind == "mixed") {
    const char* parts[] = {"random", "text", "run", "zeros", "allbytes"};
    while (out.size() < size) {
      std::string p = parts[r.Next() % 5];
      unsigned a = r.Next();
      unsigned b = r.Next();
      size_t n = 1 + ((a << 4) | (b >> 4)) % 9000;
      unsigned hi = r.Next();
      unsigned lo = r.Next();
      uint32_t s = hi << 8 | lo;
      Bytes piece = p == "zeros" ? Bytes(n, 0) : Generate(p, n, s);
      out.insert(out.end(), piece.begin(), piece.end());
    }
  } else if (kind == "sparse") {
    while (out.size() < size) {
      uint8_t v = r.Next();
      out.push_back(r.Next() < 8 ? v : 0);
    }
  }
  if (out.size() > size) out.resize(size);
  return out;
}

Bytes StreamPayload(const Bytes& stream) {
  Bytes out;
  size_t at = 0;
  while (at + BlockHeaderSize <= stream.size()) {
    size_t length = LoadU16(stream.data() + at + 4);
    if (length < BlockHeaderSize || at + length > stream.size()) break;
    out.insert(out.end(), stream.begin() + static_cast<long>(at + BlockHeaderSize),
               stream.begin() + static_cast<long>(at + length));
    at += length;
  }
  return out;
}

namespace {

void AppendBlock(Bytes& out, const uint8_t* payload, size_t n) {
  unsigned sum = BlockChecksumSeed;
  for (size_t i = 0; i < n; ++i) sum += payload[i];
  uint8_t header[BlockHeaderSize];
  StoreU16(header, BlockTag);
  StoreU16(header + 2, static_cast<uint16_t>(sum));
  StoreU16(header + 4, static_cast<uint16_t>(n + BlockHeaderSize));
  out.insert(out.end(), header, header + BlockHeaderSize);
  out.insert(out.end(), payload, payload + n);
}

}  // namespace

Bytes FrameStream(const Bytes& lzhuf) {
  Bytes out;
  AppendBlock(out, lzhuf.data(), 4);
  size_t at = 4;
  for (;;) {
    size_t n = lzhuf.size() - at;
    if (n > static_cast<size_t>(StreamPayloadSize)) n = StreamPayloadSize;
    AppendBlock(out, lzhuf.data() + at, n);
    at += n;
    if (n < static_cast<size_t>(StreamPayloadSize)) break;
  }
  return out;
}

CommandResult RunCommand(const std::string& command) {
  ScratchDir scratch;
  std::string out = scratch / "out";
  std::string err = scratch / "err";
  std::string full = "(" + command + ") >" + Quote(out) + " 2>" + Quote(err);
  int status = std::system(full.c_str());
  CommandResult result;
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  Bytes o = ReadAll(out);
  Bytes e = ReadAll(err);
  result.Out.assign(o.begin(), o.end());
  result.Err.assign(e.begin(), e.end());
  return result;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

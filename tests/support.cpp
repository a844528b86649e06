/*
 * Gives the tests scratch folders, whole-file access, block framing and captured shell commands.
 * StreamPayload and FrameStream are opposites: one strips the block headers, the other adds them.
 * RunCommand builds on the rest, sending output to files in a ScratchDir and reading them back.
 */
#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "core/lzhuf/stream.h"
#include "os/bytes.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string base = fs::temp_directory_path().string() + "/lumivert-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in a
  // null.
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) std::abort();
  path_ = name.data();
}

// A test may have taken away its rights to the folder, which would stop the removal, so they are
// given back first. Errors go to a code because a destructor must not throw.
ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

// A file that cannot be opened reads as empty.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> NamesEndingIn(const std::string& folder, const std::string& ending) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error)) {
    std::string name = item.path().filename().string();
    // The size test comes first, or the subtraction would wrap for a name shorter than the ending.
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      names.push_back(name);
    }
  }
  return names;
}

FileHandle FreshOutput(const std::string& path) {
  unlink(path.c_str());
  return FileCreateNew(path.c_str());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteAll(path, Bytes(text.begin(), text.end()));
}

std::string DataPath(const std::string& name) { return std::string(LUMIVERT_TEST_DATA) + "/" + name; }
Bytes DataFile(const std::string& name) { return ReadAll(DataPath(name)); }

// The length at offset 4 counts the header too. The walk stops at a length below the header size
// or past the end, and does not check tags or checksums. An empty source's 16 bytes are blocks of
// 10 and 6, which give 4 and 0 payload bytes.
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
  // The checksum is the seed plus all payload bytes, cut to its low 16 bits.
  StoreU16(header + 2, static_cast<uint16_t>(sum));
  StoreU16(header + 4, static_cast<uint16_t>(n + BlockHeaderSize));
  out.insert(out.end(), header, header + BlockHeaderSize);
  out.insert(out.end(), payload, payload + n);
}

}  // namespace

// Needs at least 4 bytes, which form the prefix block. A block that is not full marks the end, so
// a remainder of exactly StreamPayloadSize bytes gives a full block and then an empty one.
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
  // The parentheses make the redirections cover every part of a compound command.
  std::string full = "(" + command + ") >" + Quote(out) + " 2>" + Quote(err);
  int status = std::system(full.c_str());
  CommandResult result;
  // A death by signal becomes 128 plus its number, as shells report it: SIGTERM, 15, gives 143.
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
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

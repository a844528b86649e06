/*
 * Prepares a test so that Lumivert and built installers can run inside the test process, and makes
 * the files and system users such tests need. SetUp points the environment and current folder at
 * the scratch folder, WriteIni puts settings there, and Run or RunInstallerOn then calls the
 * program's entry function and collects its output. The current folder and module path belong to
 * the whole process, hence the restoring steps at the end.
 */
#include "app_support.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "app/start/app.h"
#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "os/bytes.h"
#include "os/file.h"
#include "ui/headless/headless.h"
#include "ui/ui.h"
#include "core/records/records.h"
#include "programs/installer/linux/installer.h"

void LumivertTest::SetUp() {
  char cwd[4096];
  old_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
  // IniPath counts on this value: Ini and WriteIni work on the file under cfg.
  setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  setenv("HOME", (dir / "home").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  // The programs the tests start talk in their terminal forms.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  SetOwnModulePath(LUMIVERT_PROGRAM);
  ui::headless::Reset();
  ui::SetNtFamilyForTesting(0);
}

void LumivertTest::TearDown() {
  if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd_;
  SetOwnModulePath(nullptr);
}

int LumivertTest::Run(const std::string& command_line, bool console) {
  if (console) ui::headless::UseConsole(true);
  testing::internal::CaptureStderr();
  int code = RunLumivert(command_line.c_str());
  // Replaced on each run, so read it before the next.
  Err = testing::internal::GetCapturedStderr();
  return code;
}

std::string LumivertTest::Ini() const {
  Bytes b = ReadAll(IniPath());
  return std::string(b.begin(), b.end());
}

void LumivertTest::WriteIni(const std::string& body) {
  std::string folder = dir / "cfg/lumivert";
  std::string command = "mkdir -p " + Quote(folder);
  ASSERT_EQ(std::system(command.c_str()), 0);
  WriteText(IniPath(), "[Lumivert]\n" + body);
}

Bytes MakeBmp(int width, int height, int bits, int compression, int header_size) {
  // Rows are padded to whole 4-byte units: 5 pixels at 8 bits are 40 bits, (40 + 31) / 32 = 2
  // units, so 8 bytes.
  int row = ((width * bits + 31) / 32) * 4;
  int palette = bits <= 8 ? (1 << bits) * 4 : 0;
  // A negative height marks rows stored top down; sizes need the absolute value, while the Windows
  // header keeps the sign.
  int h = height < 0 ? -height : height;
  int offset = 14 + header_size + palette;
  Bytes b(static_cast<size_t>(offset + row * h), 0);
  b[0] = 'B';
  b[1] = 'M';
  StoreU32(b.data() + 2, static_cast<uint32_t>(b.size()));
  StoreU32(b.data() + 10, static_cast<uint32_t>(offset));
  StoreU32(b.data() + 14, static_cast<uint32_t>(header_size));
  // The OS/2 header has 16-bit sizes and no compression field, so that argument and the height's
  // sign are dropped.
  if (header_size == 12) {
    StoreU16(b.data() + 18, static_cast<uint16_t>(width));
    StoreU16(b.data() + 20, static_cast<uint16_t>(h));
    StoreU16(b.data() + 22, 1);
    StoreU16(b.data() + 24, static_cast<uint16_t>(bits));
  } else {
    StoreI32(b.data() + 18, width);
    StoreI32(b.data() + 22, height);
    StoreU16(b.data() + 26, 1);
    StoreU16(b.data() + 28, static_cast<uint16_t>(bits));
    StoreU32(b.data() + 30, static_cast<uint32_t>(compression));
  }
  for (int i = 0; i < palette / 4; ++i) {
    b[static_cast<size_t>(14 + header_size + 4 * i)] = static_cast<uint8_t>(i);
    b[static_cast<size_t>(14 + header_size + 4 * i + 1)] = static_cast<uint8_t>(255 - i);
  }
  // A pattern tied to the file offset: with 8 bits and a 40-byte header, pixels start at 14 + 40 +
  // 1024 = 1078, and 7546 % 256 gives 122.
  for (size_t i = static_cast<size_t>(offset); i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7);
  return b;
}

Bytes MakeProjector(size_t size, uint32_t seed) {
  Bytes p = Generate("mixed", size, seed);
  if (p.size() >= 2) {
    p[0] = 'M';  // not "FWS"
    p[1] = 'Z';
  }
  return p;
}

int RunInstallerOn(const std::string& installer, const std::vector<std::string>& args, std::string* out,
                   std::string* err) {
  GlueResetErrors(0);
  Bytes area;
  if (GlueOpen(installer.c_str()) != InvalidFile) {
    const GlueEntry* e = GlueFind("INSTALLER", FindData);
    Bytes file = ReadAll(installer);
    // Without the entry, at becomes the file size, so the bounds check below fails and area stays
    // empty.
    size_t at = e != nullptr ? EntryOffset(*e) + static_cast<size_t>(EntryMarkerPosition(*e)) : file.size();
    size_t size = RecordHeaderSize + InstallerRecordSize;
    if (at + size <= file.size()) area.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + size));
    GlueClose(GlueReaderHandle());
  }
  // Zeros fill the area when no record was copied, so RunInstaller gets the same size either way.
  area.resize(RecordHeaderSize + InstallerRecordSize);
  std::vector<std::string> words = {"installer"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into words, so words must stay unchanged until RunInstaller returns.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  SetOwnModulePath(installer.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = RunInstaller(static_cast<int>(words.size()), argv.data(), area.data(), area.size());
  std::string e = testing::internal::GetCapturedStderr();
  std::string o = testing::internal::GetCapturedStdout();
  if (out != nullptr) *out = o;
  if (err != nullptr) *err = e;
  SetOwnModulePath(LUMIVERT_PROGRAM);
  return status;
}

int ForeignUser() {
  const char* name = "lumivert-planter";
  if (struct passwd* pw = getpwnam(name)) return static_cast<int>(pw->pw_uid);
  if (geteuid() != 0) return -1;
  std::string command = std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + name +
                        " >/dev/null 2>&1";
  // Another test may be making it at the same moment.
  if (std::system(command.c_str()) != 0) SleepMilliseconds(200);
  // The lookup decides, not useradd's exit code: another test may have made the user meanwhile.
  struct passwd* pw = getpwnam(name);
  return pw != nullptr ? static_cast<int>(pw->pw_uid) : -1;
}

// Sets name even when it returns false, but uid and gid only on success. An empty
// LUMIVERT_TEST_USER counts as unset and gives lumivert-wine-u.
bool VictimUser(int* uid, int* gid, std::string* name) {
  const char* base = std::getenv("LUMIVERT_TEST_USER");
  *name = std::string(base != nullptr && base[0] != '\0' ? base : "lumivert-wine") + "-u";
  struct passwd* pw = getpwnam(name->c_str());
  if (pw == nullptr && geteuid() == 0) {
    std::string command = "useradd --system --no-create-home --shell /usr/sbin/nologin " + *name + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) SleepMilliseconds(200);
    pw = getpwnam(name->c_str());
  }
  if (pw == nullptr) return false;
  *uid = static_cast<int>(pw->pw_uid);
  *gid = static_cast<int>(pw->pw_gid);
  return true;
}

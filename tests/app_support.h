// Running Lumivert inside the test process with the headless backend: a
// scratch folder as the current folder and as the settings folder, and the
// packed lumivert program (which carries the program's own archive) as the
// program's own file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

class LumivertTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs with this command line. Console: no user, message dialogs on
  // stderr (kept in Err). Scripted: the headless script answers.
  int Run(const std::string& command_line, bool console = true);

  std::string IniPath() const { return dir / "cfg/lumivert/Lumivert.ini"; }
  std::string Ini() const;
  void WriteIni(const std::string& body);  // the keys of section [Lumivert]

  ScratchDir dir;
  std::string Err;

 private:
  std::string old_cwd_;
};

// A small BMP file: width x height, bits per pixel, compression; header_size
// 40 for a Windows header, 12 for an OS/2 one.
Bytes MakeBmp(int width, int height, int bits = 8, int compression = 0, int header_size = 40);

// A file that looks like a Director projector: an ELF-less blob of seeded
// bytes that is neither a Flash movie nor a Flash projector.
Bytes MakeProjector(size_t size, uint32_t seed = 1);

// The installer program's work on a built installer, inside the test process
// (as its own file, with the settings record it carries): its exit status,
// with what it wrote on standard output and standard error.
int RunInstallerOn(const std::string& installer, const std::vector<std::string>& args, std::string* out = nullptr,
                   std::string* err = nullptr);

// A user other than the one running the tests, made when it is not there:
// its uid, or -1 when none can be had (not root).
int ForeignUser();

// The user who runs an installer in the tests of what another user can do
// to it: named after LUMIVERT_TEST_USER (default lumivert-wine) with "-u",
// made when it is not there, without a home (a test gives it one). Its uid
// and gid, or false when none can be had (not root).
bool VictimUser(int* uid, int* gid, std::string* name);

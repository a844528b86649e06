// The project settings in the INI file, and the private-profile store under it.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "app/start/app.h"
#include "app_support.h"
#include "core/glue/inject.h"
#include "os/profile.h"
#include "app/settings/builtin_texts.h"
#include "app/settings/settings.h"

namespace {

// The tests read and write one global Settings object, so they share it with each other as well as
// with LoadSettings and SaveSettings.
class SettingsFile : public LumivertTest {
 protected:
  // Runs before each test so that no state of an earlier one reaches it; the base class has to be
  // set up first.
  void SetUp() override {
    LumivertTest::SetUp();
    ResetRunState();
    UnpackRecord(DefaultTextsRecord.data());
  }
  // The keys of [Lumivert], in file order.
  std::vector<std::string> Keys() {
    // Each entry is the whole line, value included, and the section is not looked at: any line
    // with an equals sign counts.
    std::vector<std::string> keys;
    std::string text = Ini();
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.find('=') != std::string::npos) keys.push_back(line);
      // The last line may lack its line end. Without this break, adding 1 to npos would wrap to 0
      // and the loop would start over for ever.
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return keys;
  }
};

TEST_F(SettingsFile, NoFileGivesTheDefaults) {
  LoadSettings();
  EXPECT_EQ(Settings.CompressInstaller, 0);
  EXPECT_EQ(Settings.InteractiveSaver, 0);
  EXPECT_STREQ(Settings.ProjectorFile, "");
  EXPECT_STREQ(Settings.Installer, "");
  EXPECT_EQ(Settings.EnableWebLink, 0);
  EXPECT_EQ(Settings.TestAfterCreate, 0);
  EXPECT_EQ(Settings.PostInstall, 0);
  EXPECT_STREQ(Settings.Url, HomePageUrl);
  EXPECT_STREQ(Settings.SaverMsg1, "Lumivert V4.01");
  EXPECT_STREQ(Settings.SaverMsg2, BuiltInSaverMsg(1));
  // The bitwise or of the four is 0 just when each of them is 0.
  EXPECT_EQ(Settings.LinkPos1 | Settings.LinkPos2 | Settings.LinkPos3 | Settings.LinkPos4, 0);
  // Slot 0 is the one message that is off by default, although it has a built-in text.
  int expected_flags[5] = {0, 1, 1, 1, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Settings.MsgActive[i], expected_flags[i]) << i;
  EXPECT_STREQ(Settings.InstallerMessages[0], BuiltInMessage(0));
  EXPECT_STREQ(Settings.InstallerMessages[3], "");
  EXPECT_STREQ(Settings.PreviewPicture, "");
  EXPECT_EQ(Settings.UsePreviewPicture, 0);
}

// A value equal to its default is normally left out of the file. The seven keys listed here are
// the exceptions and are written even when empty or 0.
TEST_F(SettingsFile, SavingTheDefaultsLeavesOnlyTheAlwaysWrittenKeys) {
  LoadSettings();
  SaveSettings();
  EXPECT_EQ(Keys(), std::vector<std::string>({"ProjectorFile=", "Installer=", "InteractiveSaver=0", "LinkPos1=0",
                                               "LinkPos2=0", "LinkPos3=0", "LinkPos4=0"}));
  // Searching backwards from position 0 can match at the start alone, so this asks whether the
  // file begins with the section line.
  EXPECT_EQ(Ini().rfind("[Lumivert]\n", 0), 0u);
}

// Changes a setting for each key that is written on demand, saves, and then loads into cleared
// settings. The expected order is that of the file, not that of the assignments below.
TEST_F(SettingsFile, EverythingChangedIsWrittenInKeyOrder) {
  // The picture has to be a real file of a size that both picture settings accept, because loading
  // empties a path it cannot use and the comparison at the end would fail.
  WriteAll(dir / "pic.bmp", MakeBmp(100, 80));
  LoadSettings();
  Settings.CompressInstaller = 1;
  CopyText(Settings.ProjectorFile, "/m/movie.exe", 256);
  CopyText(Settings.Installer, "/o/setup.exe", 256);
  Settings.InteractiveSaver = 1;
  CopyText(Settings.SettingsPicture, (dir / "pic.bmp").c_str(), 256);
  Settings.TestAfterCreate = 1;
  Settings.EnableWebLink = 1;
  CopyText(Settings.Url, "https://example.org/", 128);
  Settings.PostInstall = 2;
  CopyText(Settings.ReadMe, "/m/read.txt", 256);
  CopyText(Settings.SaverMsg2, "Second", 48);
  Settings.LinkPos2 = -5;
  // The other four flags are on by default, so this one makes the stored value 11111.
  Settings.MsgActive[0] = 1;
  CopyText(Settings.InstallerMessages[4], "Wait", 64);
  CopyText(Settings.PreviewPicture, (dir / "pic.bmp").c_str(), 256);
  Settings.UsePreviewPicture = 1;
  SaveSettings();
  std::vector<std::string> keys = Keys();
  std::vector<std::string> names;
  for (const std::string& k : keys) names.push_back(k.substr(0, k.find('=')));
  EXPECT_EQ(names, std::vector<std::string>({"CompressInstaller", "ProjectorFile", "Installer", "InteractiveSaver",
                                              "SettingsPicture", "TestAfterCreate", "EnableWebLink", "Url",
                                              "PostInstall", "ReadMe", "SaverMsg2", "LinkPos1", "LinkPos2",
                                              "LinkPos3", "LinkPos4", "MsgActive", "MsgDecompr", "PreviewPicture",
                                              "UsePreviewPicture"}));
  EXPECT_NE(std::find(keys.begin(), keys.end(), "MsgActive=11111"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "LinkPos2=-5"), keys.end());

  // And it all loads back.
  ProjectSettings saved = Settings;
  // The copy made just before holds its own texts. Clearing the settings here makes sure that what
  // is compared below came from the file.
  ResetSettings();
  LoadSettings();
  // The list needs members of one type, so it takes just path fields with the same array length.
  // Url and SaverMsg2 have other lengths and are compared by themselves further down.
  for (auto field : {&ProjectSettings::ProjectorFile, &ProjectSettings::Installer, &ProjectSettings::SettingsPicture,
                     &ProjectSettings::ReadMe, &ProjectSettings::PreviewPicture}) {
    EXPECT_STREQ(Settings.*field, saved.*field);
  }
  for (auto field : {&ProjectSettings::CompressInstaller, &ProjectSettings::InteractiveSaver,
                     &ProjectSettings::PostInstall, &ProjectSettings::TestAfterCreate, &ProjectSettings::EnableWebLink,
                     &ProjectSettings::LinkPos2, &ProjectSettings::UsePreviewPicture}) {
    EXPECT_EQ(Settings.*field, saved.*field);
  }
  EXPECT_STREQ(Settings.Url, saved.Url);
  EXPECT_STREQ(Settings.SaverMsg2, saved.SaverMsg2);
  EXPECT_STREQ(Settings.InstallerMessages[4], "Wait");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Settings.MsgActive[i], 1) << i;
}

// A stored number outside the accepted range, or an empty one, is replaced according to the
// readme: 3 when the file exists, 0 when it does not. So "9" loads as 3 or 0, while a valid "3"
// stays 3 even with the readme missing.
TEST_F(SettingsFile, PostInstallRangeRule) {
  WriteText(dir / "readme.txt", "read me");
  struct Case {
    const char* Stored;
    bool ReadmeExists;
    int Loaded;
  } cases[] = {{"9", true, 3}, {"9", false, 0}, {"", true, 3}, {"", false, 0}, {"3", false, 3}, {"2", false, 2},
               {"-1", true, 3}};
  for (const Case& c : cases) {
    std::string readme = c.ReadmeExists ? dir / "readme.txt" : dir / "missing.txt";
    WriteIni(std::string("PostInstall=") + c.Stored + "\nReadMe=" + readme + "\n");
    // Cleared for each row, so a value left by the row before cannot pass for a loaded one.
    ResetSettings();
    LoadSettings();
    EXPECT_EQ(Settings.PostInstall, c.Loaded) << "stored '" << c.Stored << "' readme " << c.ReadmeExists;
  }
}

// Just the exact line "Lumivert V3.20" is brought up to the current version. The match covers the
// whole text and its case: a shorter or longer number, a small first letter or the user's own
// words are kept.
TEST_F(SettingsFile, VersionLineRule) {
  struct Case {
    const char* Stored;
    const char* Loaded;
  } cases[] = {{"Lumivert V3.20", "Lumivert V4.01"},
               {"Lumivert V3.2", "Lumivert V3.2"},
               {"Lumivert V3.200", "Lumivert V3.200"},
               {"lumivert V3.20", "lumivert V3.20"},
               {"My own first line", "My own first line"}};
  for (const Case& c : cases) {
    WriteIni(std::string("SaverMsg1=") + c.Stored + "\n");
    ResetSettings();
    LoadSettings();
    EXPECT_STREQ(Settings.SaverMsg1, c.Loaded) << c.Stored;
  }
}

// Flags are read digit by digit and a missing digit means off, so "1" turns off slots 1 to 4 even
// though their default is on. Link positions take the leading number after blanks: "  12px" gives
// 12 and "letters" gives 0.
TEST_F(SettingsFile, MessageFlagsAndNumbers) {
  WriteIni("MsgActive=1\nLinkPos2=-5\nLinkPos3=letters\nLinkPos4=  12px\n");
  LoadSettings();
  int one[5] = {1, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Settings.MsgActive[i], one[i]) << i;
  EXPECT_EQ(Settings.LinkPos2, -5);
  EXPECT_EQ(Settings.LinkPos3, 0);
  EXPECT_EQ(Settings.LinkPos4, 12);
  WriteIni("MsgActive=10101\n");
  ResetSettings();
  LoadSettings();
  int alternate[5] = {1, 0, 1, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Settings.MsgActive[i], alternate[i]) << i;
}

// The preview has a size limit that the settings picture does not share: 153 by 113 passes, while
// 154 by 100 fails by its width alone. A 24-bit picture and a missing file are dropped from both
// settings.
TEST_F(SettingsFile, PicturesDroppedOrKeptAtLoad) {
  WriteAll(dir / "big.bmp", MakeBmp(154, 100));
  WriteAll(dir / "small.bmp", MakeBmp(153, 113));
  WriteAll(dir / "deep.bmp", MakeBmp(50, 50, 24));
  struct Case {
    std::string Picture;
    bool SettingKept;
    bool PreviewKept;
  } cases[] = {{dir / "big.bmp", true, false}, {dir / "small.bmp", true, true}, {dir / "deep.bmp", false, false},
               {dir / "gone.bmp", false, false}};
  for (const Case& c : cases) {
    WriteIni("SettingsPicture=" + c.Picture + "\nPreviewPicture=" + c.Picture + "\nUsePreviewPicture=1\n");
    ResetSettings();
    LoadSettings();
    EXPECT_EQ(Settings.SettingsPicture[0] != '\0', c.SettingKept) << c.Picture;
    EXPECT_EQ(Settings.PreviewPicture[0] != '\0', c.PreviewKept) << c.Picture;
    // The flag goes off together with the path, so it cannot stay on without a picture.
    EXPECT_EQ(Settings.UsePreviewPicture != 0, c.PreviewKept) << c.Picture;
  }
}

// The result is 1 when the user's own picture is shown and 0 for the built-in screen, and the
// link's text and place follow that choice.
TEST_F(SettingsFile, ResolveSettingsLinkBothWays) {
  WriteAll(dir / "pic.bmp", MakeBmp(300, 200));
  WriteIni("SettingsPicture=" + (dir / "pic.bmp") + "\nUrl=http://x.example/\nLinkPos1=1\nLinkPos2=2\nLinkPos3=3\nLinkPos4=4\n");
  LoadSettings();
  char url[128];
  int x, y, w, h;
  EXPECT_EQ(ResolveSettingsLink(url, &x, &y, &w, &h), 1);
  EXPECT_STREQ(url, "http://x.example/");
  // An x of -1 is the sign that there is no link. The other three values are still filled in, so a
  // caller has to test x.
  EXPECT_EQ(x, -1) << "no web link";
  EXPECT_EQ(y, 2);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 4);
  // Changed in memory alone; the stored file never gets this setting, which matters for the reload
  // below.
  Settings.EnableWebLink = 1;
  ResolveSettingsLink(url, &x, &y, &w, &h);
  EXPECT_EQ(x, 1);

  // The picture goes away: it is emptied at load, and the built-in screen's
  // link is used.
  std::remove((dir / "pic.bmp").c_str());
  ResetSettings();
  LoadSettings();
  EXPECT_STREQ(Settings.SettingsPicture, "");
  // The file still holds the user's address and positions, but they belong to the picture that is
  // gone. The built-in link also appears with EnableWebLink back at its default of 0.
  EXPECT_EQ(ResolveSettingsLink(url, &x, &y, &w, &h), 0);
  EXPECT_STREQ(url, HomePageUrl);
  EXPECT_EQ(x, 172);
  EXPECT_EQ(y, 45);
  EXPECT_EQ(w, 157);
  EXPECT_EQ(h, 14);
}

TEST_F(SettingsFile, InactiveMessageSlotIsZeroBytes) {
  LoadSettings();
  char buffer[64];
  // Filled with a letter first, so that any byte the call leaves untouched shows in the comparison
  // of all 64.
  std::memset(buffer, 'q', sizeof buffer);
  ActiveInstallerMessage(0, buffer, 64);  // slot 0 is off by default, its text is not empty
  EXPECT_EQ(std::string(buffer, 64), std::string(64, '\0'));
  ActiveInstallerMessage(1, buffer, 64);
  EXPECT_STREQ(buffer, BuiltInMessage(1));
  // The text leaves no room for a closing zero. All 64 bytes are copied as they are, so the result
  // has no terminator and must be compared by length.
  std::memset(Settings.InstallerMessages[2], 'm', 64);  // a text filling its field
  ActiveInstallerMessage(2, buffer, 64);
  EXPECT_EQ(std::string(buffer, 64), std::string(64, 'm'));
}

// The private-profile store itself.
TEST_F(SettingsFile, StoreKeepsWhatItDoesNotOwn) {
  WriteText(IniPath() + ".new", "");
  std::string path = dir / "other.ini";
  WriteText(path, "; a comment\n[Other]\nKey=other value\n[lumivert]\n  projectorfile  =  \"/quoted path\"  \nKeep=1\n\n[Third]\nX=1\n");
  char buffer[64];
  // Section and key are asked for in another case than the file has them.
  GetPrivateProfileString("Lumivert", "ProjectorFile", "", buffer, sizeof buffer, path.c_str());
  EXPECT_STREQ(buffer, "/quoted path") << "names without case, blanks trimmed, quotes removed";
  // A buffer of 3 holds two characters and the closing zero, so the default "dflt" is cut to "df"
  // and the returned length is 2, without the zero.
  EXPECT_EQ(GetPrivateProfileString("Lumivert", "Missing", "dflt", buffer, 3, path.c_str()), 2);
  EXPECT_STREQ(buffer, "df");

  EXPECT_EQ(WritePrivateProfileString("Lumivert", "New", "v", path.c_str()), 1);
  // A null value deletes the key, here found under another spelling of both names.
  EXPECT_EQ(WritePrivateProfileString("LUMIVERT", "keep", nullptr, path.c_str()), 1);
  EXPECT_EQ(WritePrivateProfileString("Fourth", "A", "b", path.c_str()), 1);
  Bytes b = ReadAll(path);
  // A new key goes after the last line with content in its section, ahead of the blank line that
  // separates the next one. A new section goes to the end. The lines not written to keep their
  // blanks, quotes and case.
  EXPECT_EQ(std::string(b.begin(), b.end()),
            "; a comment\n[Other]\nKey=other value\n[lumivert]\n  projectorfile  =  \"/quoted path\"  \nNew=v\n\n"
            "[Third]\nX=1\n[Fourth]\nA=b\n");
  // No temporary file is left beside it.
  CommandResult listing = RunCommand("ls -a " + Quote(dir.Path()));
  EXPECT_EQ(listing.Out.find("other.ini."), std::string::npos) << listing.Out;
}

// Numbers may start with blanks and a sign and end at the first character that does not fit:
// "55zz" gives 55, "0x1F" gives 31. A value without digits gives 0; the default of 9 is for an
// absent key alone.
TEST_F(SettingsFile, StoreIntegerRuleAndLineBreaks) {
  std::string path = dir / "n.ini";
  WriteText(path, "[s]\na=55zz\nb= -12\nc=0x1F\nd=zz\ne=+7\n");
  const char* keys[] = {"a", "b", "c", "d", "e", "absent"};
  int expected[] = {55, -12, 31, 0, 7, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetPrivateProfileInt("s", keys[i], 9, path.c_str()), expected[i]) << keys[i];
  // Written as it stands, the part after the line break would read back as a key of its own, so
  // the store refuses the value with 0 and leaves the file alone.
  EXPECT_EQ(WritePrivateProfileString("s", "a", "x\nInjected=1", path.c_str()), 0);
  EXPECT_EQ(GetPrivateProfileInt("s", "Injected", -1, path.c_str()), -1);
  EXPECT_EQ(GetPrivateProfileInt("s", "a", 9, path.c_str()), 55) << "the refused write changed nothing";
}

TEST_F(SettingsFile, UnusableSettingsFolderDoesNotStopTheRun) {
  // The settings folder cannot be made: its parent is a file (this holds
  // whoever runs the test, root included).
  WriteText(dir / "cfg", "not a folder");
  LoadSettings();
  EXPECT_STREQ(Settings.Url, HomePageUrl);
  SaveSettings();  // nothing to write to, nothing reported
  EXPECT_FALSE(Exists(IniPath()));
  // The status 1 comes from the missing movie; the check after it makes sure that the settings are
  // not mentioned.
  EXPECT_EQ(Run("-a -p /no/such/movie.exe"), 1) << "a run goes on and fails only for its own reasons";
  EXPECT_EQ(Err.find("settings"), std::string::npos) << Err;
}

// Files as other editors leave them: a byte-order mark, CRLF line ends, a
// link to a file kept elsewhere. The user's settings are read, and a save
// keeps the file's form.
TEST_F(SettingsFile, ByteOrderMarkCrlfAndLinkKeepTheUsersSettings) {
  std::string folder = dir / "cfg/lumivert";
  // The settings folder must exist before the link can be made in it, as symlink does not create
  // folders.
  RunCommand("mkdir -p " + Quote(folder) + " " + Quote(dir / "dotfiles"));
  const std::string text = "\xEF\xBB\xBF[Lumivert]\r\nInstaller=/mine/setup.exe\r\nMsgQuestion=Mine?\r\n";
  WriteText(dir / "dotfiles/Lumivert.ini", text);
  // A mode other than the usual one for new files, so that a save which replaces the file without
  // copying its mode is noticed.
  chmod((dir / "dotfiles/Lumivert.ini").c_str(), 0640);
  ASSERT_EQ(symlink((dir / "dotfiles/Lumivert.ini").c_str(), IniPath().c_str()), 0);
  LoadSettings();
  EXPECT_STREQ(Settings.Installer, "/mine/setup.exe");
  EXPECT_STREQ(Settings.InstallerMessages[0], "Mine?");
  CopyText(Settings.ProjectorFile, "/mine/movie.exe", 256);
  SaveSettings();
  struct stat st {};
  // lstat looks at the link itself, while stat further down follows it to the file.
  ASSERT_EQ(lstat(IniPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
  ASSERT_EQ(stat(IniPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its mode";
  Bytes b = ReadAll(dir / "dotfiles/Lumivert.ini");
  std::string saved(b.begin(), b.end());
  EXPECT_EQ(saved.rfind("\xEF\xBB\xBF[Lumivert]\r\n", 0), 0u) << saved;
  // The first section starts at position 3, behind the three bytes of the mark, so a search from 4
  // finds just a second one. That would appear if the mark kept the first from being recognised.
  EXPECT_EQ(saved.find("[Lumivert]", 4), std::string::npos) << "one section: " << saved;
  EXPECT_NE(saved.find("\r\nProjectorFile=/mine/movie.exe\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\nMsgQuestion=Mine?\r\n"), std::string::npos) << saved;
  size_t bare = 0;
  // Counts the line feeds without a carriage return before them, which a save adding plain line
  // ends would leave.
  for (size_t i = 0; i < saved.size(); ++i) bare += saved[i] == '\n' && (i == 0 || saved[i - 1] != '\r');
  EXPECT_EQ(bare, 0u) << "every line ends in CRLF: " << saved;
  // Both folders are searched, since a temporary file could be left beside the link or beside the
  // file it points to.
  EXPECT_TRUE(NamesEndingIn(dir / "dotfiles", ".tmp").empty());
  EXPECT_TRUE(NamesEndingIn(folder, ".tmp").empty());
}

// A save writes the file once, with what the same writes one by one leave.
TEST_F(SettingsFile, OneSaveIsOneReplacementWithTheSameResult) {
  // The starting contents cover the forms where an edit in memory could go another way: no text at
  // all, no final line end, no section yet, blank lines before the next section, CRLF, a
  // byte-order mark and the same section twice.
  const char* const starts[] = {
      "",
      "[Lumivert]\nA=1\nB=2\n",
      "[Lumivert]\nA=1\nB=2",
      "; only a comment",
      "[Other]\nA=x\n\n[lumivert]\nB=2\n\n\n[Third]\nC=3\n",
      "[Lumivert]\r\nA=1\r\nB=2\r\n",
      "\xEF\xBB\xBF[Lumivert]\nA=1\n",
      "[Lumivert]\nA=1\n[Lumivert]\nA=9\n",
  };
  struct Write {
    const char* Key;
    const char* Value;
  };
  // A is changed and then deleted, C is added and then changed, B is deleted and D is new, so
  // later writes depend on earlier ones having taken effect.
  const Write writes[] = {{"A", "one"}, {"B", nullptr}, {"C", "three"}, {"A", nullptr}, {"D", "four"}, {"C", "3"}};
  for (const char* start : starts) {
    std::string one = dir / "one.ini", all = dir / "all.ini";
    WriteText(one, start);
    WriteText(all, start);
    for (const Write& w : writes) WritePrivateProfileString("Lumivert", w.Key, w.Value, one.c_str());
    // From here until ProfileEndUpdate the writes to this file are held back, while reads already
    // answer from them.
    ProfileBeginUpdate(all.c_str());
    for (const Write& w : writes) WritePrivateProfileString("Lumivert", w.Key, w.Value, all.c_str());
    char value[16];
    GetPrivateProfileString("Lumivert", "C", "", value, sizeof value, all.c_str());
    EXPECT_STREQ(value, "3") << "reads see the writes";
    EXPECT_EQ(ReadAll(all), Bytes(start, start + std::strlen(start))) << "nothing written yet: " << start;
    // The single replacement of the file happens here, and 1 reports that it worked.
    EXPECT_EQ(ProfileEndUpdate(), 1);
    EXPECT_EQ(ReadAll(all), ReadAll(one)) << start;
  }
}

}  // namespace

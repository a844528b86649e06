// The wizard, driven by the scripted user through the headless backend.
#include <gtest/gtest.h>

#include "app/start/app.h"
#include "app_support.h"
#include "app/shell/controls.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "app/shell/message_dialog.h"
#include "os/file.h"
#include "os/registry.h"
#include "ui/help.h"
#include "ui/headless/headless.h"
#include "core/records/program_sets.h"
#include "core/records/program_sets.h"
#include "app/settings/builtin_texts.h"
#include "app/settings/settings.h"
#include "app/wizard/pages.h"
#include "app/wizard/wizard.h"

namespace hl = ui::headless;
using namespace ui;

namespace {

// A skin's value is the offset added to a page's template id. Tests that run in the bitmap skin
// sometimes pass PageTemplate alone, which holds only while BitmapSkin is 0.
constexpr int Plain = PlainSkin;
constexpr int Bitmap = BitmapSkin;

// Tests store settings, then queue the user's steps with hl:: calls, and Wizard_() plays the queue
// in one run. Nothing happens before that call: what must be seen in mid-run belongs in Check or
// ExpectPage, and plain expectations on Settings, Ini() or hl::Messages() belong after it.
class Wizard : public LumivertTest {
 protected:
  // The base class comes first, since the movie is written into the test's folder. The program
  // name is set again for each test because HelpFileName replaces it.
  void SetUp() override {
    LumivertTest::SetUp();
    WriteAll(dir / "MOVIE.EXE", MakeProjector(50000));
    SetProgramArgv0(LUMIVERT_PROGRAM);
  }
  // Drops the registry values a test has set, so that the next one finds this host's own document
  // commands.
  void TearDown() override {
    ResetRegistryForTesting();
    LumivertTest::TearDown();
  }
  // Starts a run in a skin, with these further keys stored.
  void Stored(int skin, const std::string& keys = "") {
    // Mode 2 selects the bitmap skin and 8 the plain one. The further keys are appended as they
    // stand, so each has to bring its own line end.
    WriteIni(std::string("Mode=") + (skin == Bitmap ? "2" : "8") + "\n" + keys);
  }
  static int Template(int page, int skin) { return PageTemplate(page) + skin; }
  void ExpectPage(int template_id) {
    // The id is captured by value because the step runs long after ExpectPage has returned.
    hl::Then([template_id] {
      EXPECT_EQ(hl::ActiveDialog().TemplateId, template_id) << hl::ActiveDialog().Describe();
    });
  }
  void Check(std::function<void(const hl::DialogState&)> check) {
    hl::Then([check] { check(hl::ActiveDialog()); });
  }
  // Runs the script in the wizard; the run must end without the script
  // failing.
  int Wizard_() {
    int code = Run("", false);
    EXPECT_FALSE(hl::Failed()) << hl::FailureReport();
    return code;
  }
  // Queued like other steps, and put last in scripts that neither finish nor close the wizard, so
  // that the run has an end.
  void CancelRun() { hl::Click(IdCancelWizard); }
};

// A control that is not there gives a text naming its id, so a comparison fails readably instead
// of following a null pointer.
std::string Text(const hl::DialogState& d, int id) {
  const hl::ControlState* c = d.Control(id);
  return c ? c->Text : "(no control " + std::to_string(id) + ")";
}
// A missing control counts as disabled. An expectation of false therefore does not prove that the
// control is on the page, while one of true does.
bool Enabled(const hl::DialogState& d, int id) {
  const hl::ControlState* c = d.Control(id);
  return c && c->Enabled;
}

// --- navigation --------------------------------------------------------------------

class BothSkins : public Wizard, public ::testing::WithParamInterface<int> {};

TEST_P(BothSkins, NextAndBackAlongTheSequence) {
  int skin = GetParam();
  // Both paths are stored beforehand, so no empty field stops Next on the way.
  Stored(skin, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n");
  ExpectPage(Template(PageWelcome, skin));
  Check([](const hl::DialogState& d) { EXPECT_FALSE(Enabled(d, IdBack)) << "Back on page 0"; });
  for (int page : {PageProjector, PageInstaller, PageAction, PageReady}) {
    hl::Click(IdNext);
    ExpectPage(Template(page, skin));
  }
  // The last page has Finish in place of Next, so one more step forward is not possible there.
  Check([](const hl::DialogState& d) {
    EXPECT_NE(d.Control(IdFinish), nullptr) << "Finish on page 5";
    EXPECT_EQ(d.Control(IdNext), nullptr);
  });
  // The same pages in reverse; the loop ends on the welcome page, from which the run is then
  // cancelled.
  for (int page : {PageAction, PageInstaller, PageProjector, PageWelcome}) {
    hl::Click(IdBack);
    ExpectPage(Template(page, skin));
  }
  CancelRun();
  EXPECT_EQ(Wizard_(), 0);
  // Cancel skips the build but not the saving: the installer is absent while the settings file
  // still holds the mode.
  EXPECT_FALSE(Exists(dir / "setup.exe")) << "cancelled: no build";
  EXPECT_NE(Ini().find("Mode=" + std::string(skin == Bitmap ? "2" : "8")), std::string::npos) << "the settings are saved";
}

TEST_P(BothSkins, WholeRunToFinishWritesTheInstaller) {
  int skin = GetParam();
  Stored(skin);
  hl::Click(IdNext);
  ExpectPage(Template(PageProjector, skin));
  hl::TypeAndLeave(IdProjectorPath, dir / "MOVIE.EXE");
  hl::Click(IdNext);
  ExpectPage(Template(PageInstaller, skin));
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), ""); });
  // Leaving the field completes the name: the folder comes from the projector's path and .run from
  // the Linux target, which applies as no TargetSystem is stored. So "setup" becomes setup.run
  // beside MOVIE.EXE.
  hl::TypeAndLeave(IdInstallerPath, "setup");
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), dir / "setup.run"); });
  hl::Click(IdCompress);
  hl::Click(IdNext);
  ExpectPage(Template(PageAction, skin));
  // This choice is the one stored as PostInstall=2, checked at the end.
  hl::Click(IdActionStartSaver);
  hl::Click(IdNext);
  ExpectPage(Template(PageReady, skin));
  // Finish builds the installer and then shows a message that waits for the user, so the script
  // needs the OK that follows.
  hl::Click(IdFinish);
  hl::Click(IDOK);  // "The installer is created"
  EXPECT_EQ(Wizard_(), 0);
  EXPECT_EQ(hl::Messages().back(), "Lumivert: The installer is created");
  EXPECT_TRUE(Exists(dir / "setup.run"));
  EXPECT_NE(Ini().find("CompressInstaller=1"), std::string::npos) << Ini();
  EXPECT_NE(Ini().find("PostInstall=2"), std::string::npos) << Ini();
}

TEST_P(BothSkins, EscapeDoesNothingOnMainPagesAndCancelsEditors) {
  int skin = GetParam();
  // The projector is stored because the two editor buttons on its page are disabled while the
  // field is empty.
  Stored(skin, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\n");
  hl::Key(VK_ESCAPE);
  ExpectPage(Template(PageWelcome, skin));
  hl::Click(IdNext);
  hl::Click(IdSettingsWindow);  // the settings-screen editor
  ExpectPage(Template(PageSettingsScreen, skin));
  // In an editor Escape leads back to the page that opened it: the projector page for the settings
  // screen and the preview, the installer page for the messages.
  hl::Key(VK_ESCAPE);
  ExpectPage(Template(PageProjector, skin));
  hl::Click(IdPreviewWindow);
  ExpectPage(Template(PagePreview, skin));
  hl::Key(VK_ESCAPE);
  ExpectPage(Template(PageProjector, skin));
  hl::Click(IdNext);
  hl::Click(IdMessages);
  ExpectPage(Template(PageMessages, skin));
  hl::Key(VK_ESCAPE);
  ExpectPage(Template(PageInstaller, skin));
  CancelRun();
  Wizard_();
}

// The check box shows the stored target and sets it on every click (in the
// bitmap skin also through its painted label); Finish then writes the
// Windows program set, and the choice is stored.
TEST_P(BothSkins, InstallerForWindowsIsTheTargetSystem) {
  int skin = GetParam();
  // The stored name ends in .exe and the box starts ticked, so the first click goes to Linux and
  // the second back to Windows.
  Stored(skin, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\nTargetSystem=Windows\n");
  hl::Click(IdNext);
  hl::Click(IdNext);
  ExpectPage(Template(PageInstaller, skin));
  Check([](const hl::DialogState& d) { EXPECT_EQ(d.Control(IdWindowsTarget)->Check, 1) << "the stored target"; });
  // The setting changes with the click itself and not when the page is left, so the check can read
  // Settings while the page is still open.
  hl::Click(IdWindowsTarget);
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(d.Control(IdWindowsTarget)->Check, 0);
    EXPECT_EQ(Settings.TargetSystem, TargetLinux);
  });
  // Only the bitmap skin has the label as a picture apart from the box, so only there does a click
  // beside the box go through a label area.
  if (skin == Bitmap) {
    hl::ClickAt(330, 137);  // "Installer for Windows" on its picture, right of "Messages"
  } else {
    hl::Click(IdWindowsTarget);
  }
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(d.Control(IdWindowsTarget)->Check, 1);
    // The label lies close to those of the other boxes; a wrong area would have ticked this one
    // instead.
    EXPECT_EQ(d.Control(IdInteractive)->Check, 0) << "another box's label";
    EXPECT_EQ(Settings.TargetSystem, TargetWindows);
  });
  // F1 asks for help on the control with the focus. The focus is set within a step because the
  // page's window exists only during the run.
  hl::Then([] { SetFocus(GetDlgItem(CurrentPageWindow, IdWindowsTarget)); });
  hl::Key(VK_F1);
  hl::Click(IdNext);
  hl::Click(IdNext);
  hl::Click(IdFinish);
  hl::Click(IDOK);  // "The installer is created"
  EXPECT_EQ(Wizard_(), 0);
  std::vector<std::string> shown = hl::HelpShown();
  ASSERT_FALSE(shown.empty());
  // "popup 11141:" is 12 characters, so only the kind and the number are compared and the help
  // text may be reworded freely.
  EXPECT_EQ(shown[0].substr(0, 12), "popup 11141:") << shown[0];
  EXPECT_NE(Ini().find("TargetSystem=Windows"), std::string::npos) << Ini();
#ifdef LUMIVERT_WIN_KVST
  Bytes file = ReadAll(dir / "setup.exe");
  // Stops the test on a file shorter than two bytes, since the next line reads that many.
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 2), "MZ") << "a Windows installer";
#endif
}

// Return presses the dialog's default id, IDOK, which no page handles: it
// stays on the page (a field's text is taken). A forward button that Tab
// reached is pressed by Return, as the dialog manager styles it the default.
TEST_P(BothSkins, ReturnStaysOnThePageUnlessTabReachedTheForwardButton) {
  int skin = GetParam();
  Stored(skin, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n");
  hl::Key(VK_RETURN);  // the focus is on Next, given it when the page opened
  ExpectPage(Template(PageWelcome, skin));
  hl::Click(IdNext);
  // Type leaves the focus in the field, unlike TypeAndLeave, so it is Return that must take the
  // text.
  hl::Type(IdProjectorPath, dir / "OTHER.EXE");
  hl::Key(VK_RETURN);
  ExpectPage(Template(PageProjector, skin));
  Check([this](const hl::DialogState&) { EXPECT_EQ(std::string(Settings.ProjectorFile), dir / "OTHER.EXE"); });
  // The real projector goes back into the field before Next, whose check would refuse OTHER.EXE, a
  // file this test does not create.
  hl::Type(IdProjectorPath, dir / "MOVIE.EXE");
  // From the field past the browse, editor, help and back buttons to Next.
  for (int i = 0; i < 6; ++i) hl::Key(VK_TAB);
  // Checked before Return is pressed: if a control were added to the tab order, six Tabs would
  // stop elsewhere and this line would say so.
  Check([](const hl::DialogState& d) { EXPECT_EQ(d.FocusId, IdNext); });
  hl::Key(VK_RETURN);
  ExpectPage(Template(PageInstaller, skin));
  hl::Click(IdMessages);
  // IdMessageText + 1 is the text field of the second message; the ids of the messages' controls
  // run on from the first.
  hl::Type(IdMessageText + 1, "Installed!");
  hl::Key(VK_RETURN);
  // Return in an editor does not act as its OK button: the messages editor stays open and has to
  // be left with its own Cancel.
  ExpectPage(Template(PageMessages, skin));
  hl::Click(IdMessagesCancel);
  ExpectPage(Template(PageInstaller, skin));
  CancelRun();
  Wizard_();
  EXPECT_EQ(std::string(Settings.ProjectorFile), dir / "MOVIE.EXE");
}

// The installer page keeps "&Messages", both check boxes, their label areas
// and the picture of their labels where the page's layout puts them; the
// added "Installer for Windows" takes room of its own. A click at the place
// of a box's label acts on that box alone.
TEST_P(BothSkins, TheInstallerPageKeepsItsControlsInPlace) {
  int skin = GetParam();
  Stored(skin, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n");
  hl::Click(IdNext);
  hl::Click(IdNext);
  ExpectPage(Template(PageInstaller, skin));
  struct Place {
    int Id;
    RECT Rect;  // client pixels
  };
  // Turns a place in dialog units into pixel edges. MapDialogRect scales the four numbers by axis
  // alone, so width and height can travel as right and bottom and are added to the corner
  // afterwards. For units(125, 101, 115, 10) the right edge is the scaled 125 plus the scaled 115,
  // which rounds position and size separately.
  auto units = [](int x, int y, int w, int h) {
    RECT r{x, y, w, h};
    MapDialogRect(0, &r);
    return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
  };
  std::vector<Place> places;
  // The bitmap skin is laid out in pixels and has its labels in a picture of their own, hence a
  // fourth place. In the plain skin the positions depend on the dialog units.
  if (skin == Bitmap) {
    places = {{IdMessages, {190, 124, 260, 148}},
              {IdCompress, {190, 157, 204, 171}},
              {IdInteractive, {190, 174, 204, 188}},
              {IdTextPicture + 1, {212, 158, 382, 189}}};
  } else {
    places = {{IdMessages, units(247, 87, 47, 15)},
              {IdCompress, units(125, 101, 115, 10)},
              {IdInteractive, units(125, 112, 115, 10)}};
  }
  Check([places](const hl::DialogState& d) {
    const hl::ControlState* windows = d.Control(IdWindowsTarget);
    ASSERT_NE(windows, nullptr);
    // What must keep clear of the old controls: the new box, and the picture of its label where
    // the skin has one.
    std::vector<RECT> added = {windows->Rect};
    if (const hl::ControlState* label = d.Control(IdTextPicture + 2)) added.push_back(label->Rect);
    for (const Place& p : places) {
      const hl::ControlState* c = d.Control(p.Id);
      ASSERT_NE(c, nullptr) << p.Id;
      EXPECT_EQ(c->Rect.left, p.Rect.left) << p.Id;
      EXPECT_EQ(c->Rect.top, p.Rect.top) << p.Id;
      EXPECT_EQ(c->Rect.right, p.Rect.right) << p.Id;
      EXPECT_EQ(c->Rect.bottom, p.Rect.bottom) << p.Id;
      for (const RECT& a : added) {
        // Right and bottom edges lie outside a rectangle, so touching is allowed: a box ending at
        // 204 and another starting at 204 are apart. One of the four comparisons is enough.
        bool apart = a.right <= c->Rect.left || c->Rect.right <= a.left || a.bottom <= c->Rect.top ||
                     c->Rect.bottom <= a.top;
        EXPECT_TRUE(apart) << "\"Installer for Windows\" lies over control " << p.Id;
      }
    }
  });
  if (skin == Bitmap) {
    // The label areas: (210, 157) 138 x 16 and (210, 174) 168 x 16.
    hl::ClickAt(210, 157);
    // The second area spans x 210 to 377 and y 174 to 189, so this point is in its last row, one
    // pixel from the right end. With the click before it, both boxes are ticked once.
    hl::ClickAt(376, 189);
    Check([](const hl::DialogState& d) {
      EXPECT_EQ(d.Control(IdCompress)->Check, 1);
      EXPECT_EQ(d.Control(IdInteractive)->Check, 1);
      EXPECT_EQ(d.Control(IdWindowsTarget)->Check, 0);
    });
    // The area is 138 wide from 210 and 16 high from 157, so its last pixel is 347, 172. That row
    // is above 174, where the next label begins, so the interactive box is not touched.
    hl::ClickAt(347, 172);  // the compress label's last pixel
    hl::ClickAt(349, 172);  // beyond it: nothing
    // The click at 347 took the compress box from 1 to 0. Had the one at 349 counted too, it would
    // be back at 1.
    Check([](const hl::DialogState& d) {
      EXPECT_EQ(d.Control(IdCompress)->Check, 0);
      EXPECT_EQ(d.Control(IdInteractive)->Check, 1);
    });
    // The middle of the button's rectangle, 190 to 260 by 124 to 148: a click by position has to
    // reach the button and not a label area.
    hl::ClickAt(225, 136);  // "&Messages"
    ExpectPage(Template(PageMessages, skin));
    hl::Click(IdMessagesCancel);
  }
  CancelRun();
  Wizard_();
}

// Runs each TEST_P above once in either skin. The names make a failing case end in /Bitmap or
// /Plain instead of an index.
INSTANTIATE_TEST_SUITE_P(Skins, BothSkins, ::testing::Values(Bitmap, Plain),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == Bitmap ? "Bitmap" : "Plain"; });

TEST_F(Wizard, FirstPlacementThenWhereThePreviousPageWas) {
  Stored(Bitmap);
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(d.Rect.left, 100);
    EXPECT_EQ(d.Rect.top, 160);
    // The frame around a 470 x 245 client area, plus one pixel.
    EXPECT_EQ(d.Rect.right - d.Rect.left, 470 + 6 + 1);
    // That makes a window of 477 x 271. The size is passed on unchanged when the window is moved,
    // so only the position differs for the next page.
    EXPECT_EQ(d.Rect.bottom - d.Rect.top, 245 + 22 + 3 + 1);
    MoveWindow(d.Handle, 300, 50, d.Rect.right - d.Rect.left, d.Rect.bottom - d.Rect.top, 1);  // the user moves it
  });
  hl::Click(IdNext);
  // Each page is a window of its own, so the position the user chose has to be carried over;
  // without that the projector page would open at 100, 160 again.
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(d.Rect.left, 300);
    EXPECT_EQ(d.Rect.top, 50);
  });
  CancelRun();
  Wizard_();
}

// The close box ends the run as Cancel does: exit code 0 and the settings saved. WizardClosing
// keeps its 1 after the run, and the direct call of PageDialogProc at the end depends on that.
TEST_F(Wizard, CloseBoxAndEscapeAfterCancel) {
  Stored(Plain);
  hl::Close();
  EXPECT_EQ(Wizard_(), 0);
  EXPECT_TRUE(Exists(IniPath()));
  EXPECT_EQ(WizardClosing, 1);
  // Escape once the wizard is closing does nothing (the page's cancel
  // command is not posted).
  PageCancelCommand = IdSettingsCancel;
  EXPECT_EQ(PageDialogProc(0, WM_COMMAND, IDCANCEL, 0), 0);
}

// --- the projector page ------------------------------------------------------------

TEST_F(Wizard, EmptyProjectorDisablesTheWayOn) {
  Stored(Bitmap);
  hl::Click(IdNext);
  Check([](const hl::DialogState& d) {
    EXPECT_FALSE(Enabled(d, IdNext));
    EXPECT_FALSE(Enabled(d, IdSettingsWindow));
    EXPECT_FALSE(Enabled(d, IdPreviewWindow));
    // Next is disabled here and cannot hold the focus, so it falls to Back.
    EXPECT_EQ(d.FocusId, IdBack) << "the focus is on Back";
  });
  // A non-empty path is enough to enable the buttons, even one that names no real file. The look
  // into the file comes later, with Next, as the following test shows.
  hl::TypeAndLeave(IdProjectorPath, "/some/movie.exe");
  Check([](const hl::DialogState& d) {
    EXPECT_TRUE(Enabled(d, IdNext));
    EXPECT_TRUE(Enabled(d, IdSettingsWindow));
    EXPECT_TRUE(Enabled(d, IdPreviewWindow));
  });
  CancelRun();
  Wizard_();
  EXPECT_STREQ(Settings.ProjectorFile, "/some/movie.exe");
}

TEST_F(Wizard, ProjectorCheckOnNextAndAMessageClosedByTheClickOnThePage) {
  Bytes flash = MakeProjector(1000);
  // The first three bytes become FWS, the mark of a Flash movie, so the file exists and can be
  // read but is not a projector.
  flash[0] = 'F', flash[1] = 'W', flash[2] = 'S';
  WriteAll(dir / "flash.exe", flash);
  Stored(Plain);
  hl::Click(IdNext);
  hl::TypeAndLeave(IdProjectorPath, dir / "flash.exe");
  hl::Click(IdNext);  // the check refuses it: a message over the page
  // Message dialogs have one template a skin as well, with the same offset as the pages.
  ExpectPage(MessageNotProjector + Plain);
  // Brings the page below to the front while the message is open. That has to close the message
  // and leave the page usable, with MessageDialogOpen back at 0; a value left at 1 would claim a
  // message that is gone.
  hl::Activate(PageTemplate(PageProjector) + Plain);  // a click on the page closes the message
  ExpectPage(PageTemplate(PageProjector) + Plain);
  Check([](const hl::DialogState&) { EXPECT_EQ(MessageDialogOpen, 0); });
  CancelRun();
  Wizard_();
  EXPECT_EQ(hl::Messages().back(), "Lumivert: This is not a Director projector.");
}

TEST_F(Wizard, BrowsingForTheProjector) {
  // The old path does not have to exist. It is there to be split: the chooser must open in "/old"
  // with "movie.exe" as the name, as checked at the end.
  Stored(Bitmap, "ProjectorFile=/old/movie.exe\nTargetSystem=Windows\n");
  hl::Click(IdNext);
  hl::Click(IdBrowseProjector);
  hl::PickFile(dir / "MOVIE.EXE");
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdProjectorPath), dir / "MOVIE.EXE"); });
  hl::Click(IdNext);  // no second check after browsing
  ExpectPage(PageTemplate(PageInstaller));
  // No installer was stored, so the page proposes install.exe in the folder of the projector just
  // picked; the extension follows the Windows target.
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), dir / "install.exe"); });
  CancelRun();
  Wizard_();
  // Stops the test unless exactly one chooser was opened, as the lines below read the first entry.
  ASSERT_EQ(hl::FileDialogs().size(), 1u);
  const hl::FileDialogCall& call = hl::FileDialogs()[0];
  EXPECT_EQ(call.Title, "Open Director Projector:");
  EXPECT_EQ(call.Filter, std::vector<std::string>({"Director Projectors", "*.exe"}));
  EXPECT_EQ(call.Flags, 0x1804u);
  EXPECT_EQ(call.InitialDir, "/old");
  EXPECT_EQ(call.FileName, "movie.exe");
  EXPECT_FALSE(call.Save);
}

// --- the installer page -------------------------------------------------------------

TEST_F(Wizard, CompleteInstallerPath) {
  // A typed name without a folder gets the projector's, and one with a folder keeps its own. The
  // extension is added unless the name has it already, in upper or lower case. A bare ".exe"
  // counts as a name without extension and becomes ".exe.exe", while an empty name gives just the
  // folder.
  struct Case {
    const char* Projector;
    const char* Typed;
    const char* Installer;
    // The default lets the Windows rows leave out the target; the Linux rows state it.
    int Target = TargetWindows;
  } cases[] = {
      {"C:\\movies\\intro.exe", "setup", "C:\\movies\\setup.exe"},
      {"C:\\movies\\intro.exe", "D:\\out\\Setup.EXE", "D:\\out\\Setup.EXE"},
      {"C:\\movies\\intro.exe", ".exe", "C:\\movies\\.exe.exe"},
      {"C:\\movies\\intro.exe", "", "C:\\movies\\"},
      {"/home/u/movies/intro.exe", "setup", "/home/u/movies/setup.exe"},
      {"/home/u/movies/intro.exe", "Setup.Exe", "/home/u/movies/Setup.Exe"},
      {"/intro.exe", "setup", "/setup.exe"},
      {"intro.exe", "setup", "setup.exe"},
      {"/m/intro.exe", "/out/prog", "/out/prog.exe"},
      // A Linux installer: NAME.run, and a name ending in .run or .exe as it is.
      {"/home/u/movies/intro.exe", "setup", "/home/u/movies/setup.run", TargetLinux},
      {"/home/u/movies/intro.exe", "Setup.RUN", "/home/u/movies/Setup.RUN", TargetLinux},
      {"/home/u/movies/intro.exe", "setup.exe", "/home/u/movies/setup.exe", TargetLinux},
      {"/home/u/movies/intro.exe", ".run", "/home/u/movies/.run.run", TargetLinux},
      {"/m/intro.exe", "/out/prog", "/out/prog.run", TargetLinux},
      {"/m/intro.exe", "/out/prog.run", "/out/prog.run.exe", TargetWindows},
  };
  for (const Case& c : cases) {
    // Each row starts from fresh settings, so that nothing of the row before it can make a result
    // look right.
    ResetRunState();
    Settings.TargetSystem = c.Target;
    CopyText(Settings.ProjectorFile, c.Projector, 256);
    CopyText(Settings.Installer, c.Typed, 256);
    // Keeps what the call writes to stderr out of the test's output. GoogleTest allows one capture
    // at a time, so each needs its GetCapturedStderr before the next begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CompleteInstallerPath(0), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(Settings.Installer, c.Installer) << c.Projector << " + " << c.Typed;
  }
  // A completed path that would not fit its field is refused, not cut.
  ResetRunState();
  hl::UseConsole(true);
  // The folder takes 242 characters and the name 22, which makes 264 before the extension, while a
  // field of 256 holds 255 and the end mark. The projector's own path, at 251, still fits.
  CopyText(Settings.ProjectorFile, ("/" + std::string(240, 'd') + "/intro.exe").c_str(), 256);
  CopyText(Settings.Installer, "setup-with-a-long-name", 256);
  testing::internal::CaptureStderr();
  EXPECT_EQ(CompleteInstallerPath(0), 0);
  testing::internal::GetCapturedStderr();
  // A refusal leaves the text as typed, so the user can shorten it.
  EXPECT_STREQ(Settings.Installer, "setup-with-a-long-name");
}

TEST_F(Wizard, SaveInstallerAsStartsFromInstallExe) {
  Stored(Plain, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nTargetSystem=Windows\n");
  hl::Click(IdNext);
  hl::Click(IdNext);
  hl::Click(IdBrowseInstaller);
  // The default name is put into the field before the chooser opens and stays there after a
  // cancel, without a folder.
  hl::CancelFileDialog();
  Check([](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), "install.exe"); });
  hl::Click(IdBrowseInstaller);
  hl::PickFile(dir / "chosen.exe");
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), dir / "chosen.exe"); });
  CancelRun();
  Wizard_();
  // The cancelled chooser is recorded too: entry 0 is that one, and its name shows what was
  // proposed.
  ASSERT_EQ(hl::FileDialogs().size(), 2u);
  EXPECT_TRUE(hl::FileDialogs()[0].Save);
  EXPECT_EQ(hl::FileDialogs()[0].Title, "Save Installer As:");
  EXPECT_EQ(hl::FileDialogs()[0].Flags, 0x804u);
  EXPECT_EQ(hl::FileDialogs()[0].FileName, "install.exe");
}

// A Linux installer is NAME.run: the default names, the chooser's filter,
// and the box "Installer for Windows", which switches the name's extension.
TEST_F(Wizard, ALinuxInstallerIsNamedRun) {
  // No TargetSystem is stored, so the Linux target applies and the names end in .run.
  Stored(Plain, "ProjectorFile=/old/movie.exe\n");
  hl::Click(IdNext);
  hl::Click(IdBrowseProjector);
  hl::PickFile(dir / "MOVIE.EXE");
  hl::Click(IdNext);
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), dir / "install.run"); });
  // Switching the target changes only the extension: the folder and the name "install" survive the
  // way to .exe and back.
  hl::Click(IdWindowsTarget);
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), dir / "install.exe"); });
  hl::Click(IdWindowsTarget);
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), dir / "install.run"); });
  hl::Click(IdBrowseInstaller);
  hl::CancelFileDialog();
  CancelRun();
  Wizard_();
  // Entry 0 is the projector's chooser and entry 1 the installer's, so the filter and name below
  // are taken from the second.
  ASSERT_EQ(hl::FileDialogs().size(), 2u);
  EXPECT_EQ(hl::FileDialogs()[1].Filter, std::vector<std::string>({"Linux Installers", "*.run"}));
  EXPECT_EQ(hl::FileDialogs()[1].Title, "Save Installer As:");
  EXPECT_EQ(hl::FileDialogs()[1].FileName, "install.run");
}

// --- the action page ------------------------------------------------------------------

TEST_F(Wizard, ReadmeChoosersAndTheField) {
  WriteText(dir / "readme.txt", "hello");
  Stored(Bitmap, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "s.exe") + "\n");
  hl::Click(IdNext);
  hl::Click(IdNext);
  hl::Click(IdNext);
  ExpectPage(PageTemplate(PageAction));
  // Without a stored choice "nothing" is selected, and the README field is disabled until its own
  // choice is.
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(d.Control(IdActionNothing)->Check, 1);
    EXPECT_FALSE(Enabled(d, IdReadmePath));
  });
  hl::Click(IdBrowseReadme);
  // Picking a file also selects the README choice, which enables the field; the user does not have
  // to click the radio button first.
  hl::PickFile(dir / "readme.txt");
  Check([this](const hl::DialogState& d) {
    EXPECT_EQ(d.Control(IdActionReadme)->Check, 1) << "Show README is chosen";
    EXPECT_EQ(d.Control(IdActionNothing)->Check, 0);
    EXPECT_TRUE(Enabled(d, IdReadmePath));
    EXPECT_EQ(Text(d, IdReadmePath), dir / "readme.txt");
  });
  hl::TypeAndLeave(IdReadmePath, dir / "missing.txt");  // refused, the old one comes back
  // Answers the error message, without which the script could not go on with the page.
  hl::Click(IDOK);
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdReadmePath), dir / "readme.txt") << d.Describe(); });
  // A radio button's painted label selects it like the button.
  hl::ClickAt(215, 95);
  Check([](const hl::DialogState& d) { EXPECT_EQ(d.Control(IdActionDisplaySettings)->Check, 1); });
  CancelRun();
  Wizard_();
  // The action is now the display settings, yet the README path is kept, so that going back to
  // that choice would find it again.
  EXPECT_EQ(Settings.PostInstall, 1);
  EXPECT_STREQ(Settings.ReadMe, (dir / "readme.txt").c_str());
  EXPECT_NE(std::find(hl::Messages().begin(), hl::Messages().end(), "Error opening file: Error reading input file."),
            hl::Messages().end());
}

// --- the settings-screen editor -------------------------------------------------------

TEST_F(Wizard, SettingsScreenEditor) {
  WriteAll(dir / "big.bmp", MakeBmp(300, 200));
  Stored(Plain, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\n");
  hl::Click(IdNext);
  hl::Click(IdSettingsWindow);
  Check([](const hl::DialogState& d) {
    // Without a picture the field shows a fixed text in place of a path and is disabled together
    // with the link's controls, since a link needs a picture to lie on.
    EXPECT_EQ(Text(d, IdSettingsPicture), "DEFAULT SCREEN");
    for (int id : {IdSettingsPicture, IdWebLink, IdLinkUrl, IdLinkX, IdLinkY, IdLinkWidth, IdLinkHeight}) EXPECT_FALSE(Enabled(d, id)) << id;
  });
  hl::Click(IdBrowseSettingsPicture);
  hl::PickFile(dir / "big.bmp");  // larger than a preview may be: fine here
  // Works only after the picture is picked: until then this box is disabled too.
  hl::Click(IdWebLink);
  Check([this](const hl::DialogState& d) {
    EXPECT_EQ(Text(d, IdSettingsPicture), dir / "big.bmp");
    for (int id : {IdSettingsPicture, IdWebLink, IdLinkUrl, IdLinkX, IdLinkY, IdLinkWidth, IdLinkHeight}) EXPECT_TRUE(Enabled(d, id)) << id;
  });
  struct Address {
    const char* Typed;
    const char* Kept;
  } addresses[] = {{"www.example.org", "http://www.example.org"},
                   {"HTTP://Example.org/A", "HTTP://Example.org/A"},
                   {"https://secure.example.org", "https://secure.example.org"},
                   {"ftp://files.example.org", "ftp://files.example.org"}};
  for (const Address& a : addresses) {
    hl::TypeAndLeave(IdLinkUrl, a.Typed);
    // The row is captured by value, as this step runs only in Wizard_(), after the loop is over.
    Check([a](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdLinkUrl), a.Kept) << a.Typed; });
  }
  // The number at the start of the text counts and the rest is dropped; without one the value is
  // 0. Negative positions are allowed. The last row leaves 12 in the field, which is the LinkPos2
  // expected at the end.
  struct Number {
    const char* Typed;
    const char* Shown;
  } numbers[] = {{"0", "0"}, {"abc", "0"}, {"-5", "-5"}, {"12px", "12"}};
  for (const Number& n : numbers) {
    hl::TypeAndLeave(IdLinkY, n.Typed);
    Check([n](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdLinkY), n.Shown) << n.Typed; });
  }
  // The field is not left here, so a 33 in LinkPos3 proves that OK itself collects the text.
  hl::Type(IdLinkWidth, "33");
  hl::Click(IdSettingsOk);  // OK right after typing: the field is taken first
  ExpectPage(PageTemplate(PageProjector) + Plain);
  CancelRun();
  Wizard_();
  EXPECT_STREQ(Settings.SettingsPicture, (dir / "big.bmp").c_str());
  // The address typed last wins; the earlier ones were replaced in the same field.
  EXPECT_STREQ(Settings.Url, "ftp://files.example.org");
  EXPECT_EQ(Settings.EnableWebLink, 1);
  EXPECT_EQ(Settings.LinkPos2, 12);
  EXPECT_EQ(Settings.LinkPos3, 33);
}

TEST_F(Wizard, ClearingTheAddressTurnsTheLinkOffAndAnEmptyOneGetsTheScheme) {
  WriteAll(dir / "pic.bmp", MakeBmp(100, 100));
  Stored(Plain, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nSettingsPicture=" + (dir / "pic.bmp") +
                    "\nEnableWebLink=1\nUrl=http://a.example/\n");
  hl::Click(IdNext);
  hl::Click(IdSettingsWindow);
  // The address held something before, so emptying it means that the link is not wanted: the box
  // is cleared and the setting changes at once. The next test starts from an empty address, where
  // the same step fills in the scheme instead.
  hl::TypeAndLeave(IdLinkUrl, "");
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(d.Control(IdWebLink)->Check, 0);
    EXPECT_FALSE(Enabled(d, IdLinkUrl));
    EXPECT_EQ(Settings.EnableWebLink, 0);
  });
  hl::Click(IdSettingsCancel);  // Cancel does not undo it
  CancelRun();
  Wizard_();
  // The switch was written straight to Settings and so outlives Cancel, while the address was
  // changed only in the editor and returns to the stored one.
  EXPECT_EQ(Settings.EnableWebLink, 0);
  EXPECT_STREQ(Settings.Url, "http://a.example/") << "the address itself is undone";
}

TEST_F(Wizard, LeavingAnEmptyAddressFillsInTheScheme) {
  WriteAll(dir / "pic.bmp", MakeBmp(100, 100));
  Stored(Plain, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nSettingsPicture=" + (dir / "pic.bmp") +
                    "\nEnableWebLink=1\nUrl=\n");
  hl::Click(IdNext);
  hl::Click(IdSettingsWindow);
  // Nothing was there to clear, so leaving the field is not taken as giving up the link: the box
  // stays ticked and the scheme is offered as a start.
  hl::TypeAndLeave(IdLinkUrl, "");
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(Text(d, IdLinkUrl), "http://");
    EXPECT_EQ(d.Control(IdWebLink)->Check, 1);
  });
  hl::Click(IdSettingsOk);
  CancelRun();
  Wizard_();
  EXPECT_STREQ(Settings.Url, "http://");
}

TEST_F(Wizard, PictureFieldRefusesWhatCannotServe) {
  WriteAll(dir / "pic.bmp", MakeBmp(100, 100));
  // The third argument is the depth in bits a pixel. With 24 the file is a valid bitmap but not
  // one of 256 colours, which gives a different message from the empty path.
  WriteAll(dir / "deep.bmp", MakeBmp(100, 100, 24));
  Stored(Plain, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nSettingsPicture=" + (dir / "pic.bmp") + "\n");
  hl::Click(IdNext);
  hl::Click(IdSettingsWindow);
  hl::TypeAndLeave(IdSettingsPicture, "");  // emptying is refused
  // Each refused value opens a message, and it has to be answered before the next text can be
  // typed.
  hl::Click(IDOK);
  hl::TypeAndLeave(IdSettingsPicture, dir / "deep.bmp");
  hl::Click(IDOK);
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdSettingsPicture), dir / "pic.bmp"); });
  hl::Click(IdSettingsOk);
  CancelRun();
  Wizard_();
  std::vector<std::string> expected = {"Can't open file.: Not a valid BMP file.", "Lumivert: BMP is not 256 colors."};
  // Only the last two messages are compared, and in order: first the one for the empty path, then
  // the one for the deep picture.
  std::vector<std::string> got(hl::Messages().end() - 2, hl::Messages().end());
  EXPECT_EQ(got, expected);
}

// --- the preview editor -------------------------------------------------------------------

TEST_F(Wizard, PreviewEditor) {
  // The same 300 x 200 size that the settings screen accepts; the preview has a limit, and this
  // picture is over it.
  WriteAll(dir / "big.bmp", MakeBmp(300, 200));
  Stored(Bitmap, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\n");
  hl::Click(IdNext);
  hl::Click(IdPreviewWindow);
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(Text(d, IdPreviewPicture), "NO PREVIEW PIC");
    EXPECT_EQ(d.Control(IdNoPreview)->Check, 1);
  });
  hl::Click(IdBrowsePreview);
  hl::CancelFileDialog();  // the has-picture choice is selected all the same
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(d.Control(IdHasPreview)->Check, 1);
    EXPECT_TRUE(Enabled(d, IdPreviewPicture));
  });
  hl::Click(IdBrowsePreview);
  hl::PickFile(dir / "big.bmp");
  // The refused picture is not put into the field, so the path is still empty when OK is clicked.
  hl::Click(IDOK);  // "BMP too large."
  hl::Click(IdPreviewOk);  // OK with an empty path: no picture
  CancelRun();
  Wizard_();
  // The has-picture choice was selected, but without a path it means nothing, so OK stores 0
  // rather than a preview that names no file.
  EXPECT_EQ(Settings.UsePreviewPicture, 0);
  EXPECT_STREQ(Settings.PreviewPicture, "");
  EXPECT_NE(std::find(hl::Messages().begin(), hl::Messages().end(), "Lumivert: BMP too large."), hl::Messages().end());
}

TEST_F(Wizard, PreviewEditorLabelsSelectTheChoices) {
  WriteAll(dir / "small.bmp", MakeBmp(100, 80));
  // Starts with the picture in use. The first click turns it off and the second on again, so the
  // final 1 comes from the labels working both ways, together with a path that is not empty.
  Stored(Bitmap, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nPreviewPicture=" + (dir / "small.bmp") +
                     "\nUsePreviewPicture=1\n");
  hl::Click(IdNext);
  hl::Click(IdPreviewWindow);
  hl::ClickAt(210, 155);  // the painted "has no picture" label
  Check([](const hl::DialogState& d) { EXPECT_EQ(d.Control(IdNoPreview)->Check, 1); });
  hl::ClickAt(300, 40);  // the painted "has picture" label
  Check([](const hl::DialogState& d) { EXPECT_EQ(d.Control(IdHasPreview)->Check, 1); });
  hl::Click(IdPreviewOk);
  CancelRun();
  Wizard_();
  EXPECT_EQ(Settings.UsePreviewPicture, 1);
}

// --- the messages editor --------------------------------------------------------------------

TEST_F(Wizard, MessagesEditor) {
  Stored(Plain, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nMsgInstalled=Done.\n");
  hl::Click(IdNext);
  hl::Click(IdNext);
  hl::Click(IdMessages);
  // Message i has its box at IdMessageOn + i and its text at IdMessageText + i. A message that is
  // off shows a fixed text in a disabled field.
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(Text(d, IdMessageText), "NO INSTALLATION QUESTION");
    EXPECT_FALSE(Enabled(d, IdMessageText));
    EXPECT_EQ(Text(d, IdMessageText + 1), "Done.");
  });
  hl::Type(IdMessageText + 1, "Changed text");
  // The fixed text shown now must not replace the typed one, which is held in the editor's copy
  // and returns with the next click.
  hl::Click(IdMessageOn + 1);  // off: the text is kept in the copy
  Check([](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdMessageText + 1), "NO \"IS INSTALLED\" MESSAGE"); });
  hl::Click(IdMessageOn + 1);  // on again
  Check([](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdMessageText + 1), "Changed text"); });
  hl::Click(IdMessagesOk);
  // The editor is opened anew, so it now works on a copy of what OK has just stored, and Reset
  // followed by Cancel must fall back to exactly that.
  hl::Click(IdMessages);
  hl::Click(IdMessagesReset);  // Reset...
  // Reset restores the boxes as well as the texts: message 0 is off by default and message 4 on.
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(Text(d, IdMessageText + 1), BuiltInMessage(1));
    EXPECT_EQ(d.Control(IdMessageOn)->Check, 0);
    EXPECT_EQ(d.Control(IdMessageOn + 4)->Check, 1);
  });
  hl::Click(IdMessagesCancel);  // ... then Cancel drops it
  CancelRun();
  Wizard_();
  // "Changed text" came through OK and outlived the later Reset, because Cancel dropped the copy
  // that Reset had changed.
  EXPECT_STREQ(Settings.InstallerMessages[1], "Changed text");
  EXPECT_NE(Ini().find("MsgInstalled=Changed text"), std::string::npos);
}

// A file dropped on a path field, or on its page, is taken as the path typed
// into the field and the field left; a file of another computer is refused
// with a message naming it, and the field keeps what it had.
TEST_F(Wizard, DroppedFilesAreTakenAsTypedPaths) {
  Stored(Plain, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\nInstaller=" + (dir / "setup.exe") + "\n");
  hl::Click(IdNext);
  hl::Click(IdNext);
  // File managers drop a list of addresses that ends in CR LF. The scheme and the line end have to
  // go and %20 has to become a space before the text is a path.
  hl::Drop(IdInstallerPath, "file://" + (dir / "out%20put/new.exe") + "\r\n");
  Check([this](const hl::DialogState& d) {
    EXPECT_EQ(Text(d, IdInstallerPath), dir / "out put/new.exe");
    EXPECT_EQ(d.FocusId, IdInstallerPath);
  });
  // The sftp address names another computer, so it cannot be opened as a file here. The message
  // has to be answered, and the field still shows the path of the first drop.
  hl::Drop(IdInstallerPath, "sftp://server/home/u/setup.exe\r\n");
  hl::AnswerMessageBox();
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), dir / "out put/new.exe"); });
  hl::DropAt(300, 20, dir / "other.exe");  // on the page, above its field
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdInstallerPath), dir / "other.exe"); });
  CancelRun();
  Wizard_();
  EXPECT_EQ(std::string(Settings.Installer), dir / "other.exe");
  // One message for three drops: the two local files were taken silently. It also guards the reads
  // of entry 0 below.
  ASSERT_EQ(hl::Messages().size(), 1u);
  EXPECT_NE(hl::Messages()[0].find("sftp://server/home/u/setup.exe"), std::string::npos) << hl::Messages()[0];
  EXPECT_NE(hl::Messages()[0].find("Copy it to this computer first"), std::string::npos) << hl::Messages()[0];
}

// --- label areas ------------------------------------------------------------------------------

TEST_F(Wizard, LabelAreas) {
  ResetRunState();
  // The areas are tested without a run, so the skin that a run would set is set by hand.
  SkinOffset = BitmapSkin;
  for (int i = 0; i < 5; ++i) AddLabelArea(100 + i, 0, 0, 10, 10, false);
  EXPECT_EQ(LabelAreaCount(), 4) << "a fifth is ignored";
  // The four areas kept lie on the same place, and the first one added is found. The answer is the
  // help id of its control, not the control's id.
  EXPECT_EQ(LabelAreaAt(5, 5), HelpId(100));
  // An area 10 wide from 0 covers x 0 to 9.
  EXPECT_EQ(LabelAreaAt(10, 5), -1) << "right and bottom are outside";
  SkinOffset = PlainSkin;
  EXPECT_EQ(LabelAreaAt(5, 5), -1) << "none in the plain skin";
}

TEST_F(Wizard, OverlappingAreasActOnBothAndCheckBoxLabelsToggle) {
  Stored(Bitmap, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\n");
  hl::Click(IdNext);
  hl::Click(IdNext);
  // Added during the run, with the page open. The page's three areas and this one make four, which
  // is as many as the table takes.
  hl::Then([] {
    // Page 3 has the areas of its three check boxes; one more over the first two.
    AddLabelArea(IdCompress, 205, 150, 100, 40, true);
  });
  // The compress label's area and the added one both belong to the compress box, so one click
  // switches it on and off again.
  hl::ClickAt(215, 160);  // inside the compress box's area and the added one: toggled twice
  Check([](const hl::DialogState& d) { EXPECT_EQ(d.Control(IdCompress)->Check, 0); });
  // Here the two areas belong to different boxes, so both end up ticked. This point is below the
  // compress label's area, which ends at y 172, so that box is switched only once.
  hl::ClickAt(215, 176);  // the interactive box's label and the added area
  Check([](const hl::DialogState& d) {
    EXPECT_EQ(d.Control(IdInteractive)->Check, 1);
    EXPECT_EQ(d.Control(IdCompress)->Check, 1);
  });
  CancelRun();
  Wizard_();
  EXPECT_EQ(Settings.CompressInstaller, 1);
  EXPECT_EQ(Settings.InteractiveSaver, 1);
}

TEST_F(Wizard, PlainSkinBackgroundClicksDoNothing) {
  Stored(Plain, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\n");
  hl::Click(IdNext);
  hl::Click(IdNext);
  hl::ClickAt(60, 100);  // over the side picture: the page's background
  Check([](const hl::DialogState& d) { EXPECT_EQ(d.Control(IdCompress)->Check, 0); });
  CancelRun();
  Wizard_();
  EXPECT_EQ(Settings.CompressInstaller, 0);
}

// --- help ------------------------------------------------------------------------------------------

TEST_F(Wizard, HelpTopicsPopupsAndTheQuit) {
  // The projector is stored so that Next goes through the projector page and the settings editor
  // can be opened later.
  Stored(Bitmap, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\n");
  for (int i = 0; i < 3; ++i) hl::Key(VK_TAB);  // Next, Cancel, the home page, "?"
  hl::Key(VK_F1);
  hl::Click(IdNext);
  hl::Click(IdNext);
  hl::HelpClick(215, 160);  // the painted label of "Compress install program"
  hl::HelpClick(300, 20);   // the page's picture: nothing
  hl::HelpClick(200, 60);   // a text picture (IdTextPicture): nothing
  hl::Click(IdPageHelp);          // page help
  hl::Click(IdBack);
  hl::Click(IdSettingsWindow);
  // Tab would need many steps to get here, and F1 looks only at where the focus is.
  hl::Then([] { SetFocus(GetDlgItem(CurrentPageWindow, IdSettingsOk)); });
  hl::Key(VK_F1);  // OK of the settings screen: the topic of the preview editor's OK
  hl::Click(IdSettingsCancel);
  CancelRun();
  Wizard_();
  std::vector<std::string> shown = hl::HelpShown();
  // Five entries: F1 on the "?" button, the compress label, the page's topic, F1 on OK, and the
  // quit. The two help clicks on pictures add nothing.
  ASSERT_EQ(shown.size(), 5u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown[0].substr(0, 12), "popup 11005:");
  EXPECT_EQ(shown[1].substr(0, 12), "popup 11108:");
  EXPECT_EQ(shown[2], "topic 104: Enter Installer File");
  EXPECT_EQ(shown[3].substr(0, 12), "popup 11305:");
  EXPECT_EQ(shown[4], "quit") << "page help was opened, so it is closed at the end";
}

// A popup's lines are one paragraph, which the popup wraps once at its own
// width (the file's own line breaks would leave one-word lines); a blank
// line starts another. A topic keeps its lines.
TEST(HelpFile, APopupIsWrappedOnceATopicKeepsItsLines) {
  ui::HelpText help;
  std::string error;
  ASSERT_TRUE(ui::ParseHelpFile("popup 7\nThe first line of a popup that the file\nbreaks in two.\n\n"
                                "Another paragraph.\nend\ntopic 8 Title\nline one\nline two\nend\n",
                                &help, &error))
      << error;
  // The break after "the file" becomes a space and the blank line stays as the paragraph break.
  EXPECT_EQ(help.Popups[7], "The first line of a popup that the file breaks in two.\n\nAnother paragraph.");
  EXPECT_EQ(help.Topics[8].second, "line one\nline two");
}

TEST_F(Wizard, PopupsAloneNeedNoQuit) {
  Stored(Plain);
  hl::Key(VK_F1);  // the focus is on Next
  CancelRun();
  Wizard_();
  // There is no "quit" entry: the help program is closed at the end only if a topic was opened in
  // it. The popup is compared here with its whole text.
  EXPECT_EQ(hl::HelpShown(), std::vector<std::string>({"popup 11003: Next: goes on to the next page."}));
}

TEST_F(Wizard, HelpFileName) {
  // An extension is replaced by .hlp and a missing one added. The dot of "./" belongs to the
  // folder and is not taken for an extension. A name without a folder, or an empty one, gives the
  // fixed lumivert.hlp.
  struct Case {
    const char* Program;
    const char* Help;
  } cases[] = {{"C:\\Tools\\MAKER.EXE", "C:\\Tools\\MAKER.hlp"},
               {"/usr/bin/lumivert", "/usr/bin/lumivert.hlp"},
               {"./lumi", "./lumi.hlp"},
               {"lumi", "lumivert.hlp"},
               {"", "lumivert.hlp"}};
  for (const Case& c : cases) {
    SetProgramArgv0(c.Program);
    EXPECT_STREQ(::HelpFileName(), c.Help) << c.Program;
  }
}

TEST_F(Wizard, OpenDocumentCommands) {
  // The way to a command has two steps: the extension names a class, and the class holds the
  // command under shell\Open\Command.
  SetRegistryValueForTesting(".html", "WebPage", REG_SZ);
  SetRegistryValueForTesting(".txt", "TextFile", REG_SZ);
  SetRegistryValueForTesting("WebPage\\shell\\Open\\Command", "browser \"%1\" %*", REG_SZ);
  SetRegistryValueForTesting("TextFile\\shell\\Open\\Command", "viewer", REG_SZ);
  // A web address has no file extension to go by and uses the class of .html. The %* is blanked
  // out by two spaces, which with the space before it make the three at the end.
  EXPECT_EQ(DocumentCommand("http://www.example.com/"), "browser \"http://www.example.com/\"   ");
  // The command has no %1, so the document is appended after a space.
  EXPECT_EQ(DocumentCommand("/tmp/read.txt"), "viewer /tmp/read.txt");
  EXPECT_EQ(DocumentCommand("noextension"), "");
  EXPECT_EQ(DocumentCommand("file.unknown"), "");
  setenv("LUMIVERT_TEST_BROWSER", "/opt/browser", 1);
  // With REG_EXPAND_SZ the environment variable is put in as well as the %1. An ftp address goes
  // to the .html class too.
  SetRegistryValueForTesting("WebPage\\shell\\Open\\Command", "%LUMIVERT_TEST_BROWSER% %1", REG_EXPAND_SZ);
  EXPECT_EQ(DocumentCommand("ftp://x.example/"), "/opt/browser ftp://x.example/");
  // On this host: xdg-open "%1" when xdg-open is on PATH, else nothing.
  ResetRegistryForTesting();
  // PATH belongs to the whole process, so it is kept and put back at the end; otherwise later
  // tests would run without it.
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  WriteText(dir / "xdg-open", "#!/bin/sh\nexit 0\n");
  chmod((dir / "xdg-open").c_str(), 0755);
  setenv("PATH", dir.Path().c_str(), 1);
  EXPECT_EQ(DocumentCommand("http://h.example/"), "xdg-open \"http://h.example/\"");
  // PATH holds only the test's folder, so the script written above is what runs and no real
  // browser opens. It names /bin/sh by its full path and needs no PATH itself.
  EXPECT_EQ(OpenDocument("http://h.example/"), 1);
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(DocumentCommand("http://h.example/"), "");
  EXPECT_EQ(OpenDocument("http://h.example/"), 0);
  setenv("PATH", path.c_str(), 1);
}

TEST_F(Wizard, AboutBoxFromTheSystemMenu) {
  Stored(Bitmap);
  Check([](const hl::DialogState& d) {
    // Only the added entries are listed: a separator, which has an empty text, and the About
    // entry.
    EXPECT_EQ(d.SystemMenu, std::vector<std::string>({"", "About Lumivert..."}));
  });
  // Chooses the added entry by its command number, 1; the box then opens over the welcome page,
  // which is still there after OK.
  hl::SystemCommand(1);
  ExpectPage(MessageAbout);
  hl::Click(IDOK);
  ExpectPage(PageTemplate(PageWelcome));
  CancelRun();
  Wizard_();
  EXPECT_EQ(hl::Messages().back(), "About Lumivert: Lumivert 4.01");
}

TEST_F(Wizard, LongPathsFromTheFieldsAreRefused) {
  Stored(Plain, "ProjectorFile=" + (dir / "MOVIE.EXE") + "\n");
  hl::Click(IdNext);
  // The path has 305 characters. It is refused as a whole and the old one returns, since a cut
  // path could name another file.
  hl::TypeAndLeave(IdProjectorPath, "/" + std::string(300, 'p') + ".exe");
  hl::Click(IDOK);
  Check([this](const hl::DialogState& d) { EXPECT_EQ(Text(d, IdProjectorPath), dir / "MOVIE.EXE"); });
  CancelRun();
  Wizard_();
  EXPECT_NE(std::find(hl::Messages().begin(), hl::Messages().end(),
                      "Path longer than 255 characters: Error reading input file."),
            hl::Messages().end());
}

}  // namespace

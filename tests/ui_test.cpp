// The ui layer through its headless backend: the message-queue order, modal
// dialogs, the dialog manager's keys, the controls' behaviour, the scripted
// user and its failure report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/ids.h"
#include "os/desktop/display_scale.h"
#include "ui/drop.h"
#include "ui/headless/headless.h"
#include "ui/templates.h"
#include "ui/ui.h"

namespace {

using namespace ui;
namespace hl = ui::headless;

const char* const TestTemplates = R"(
dialog 9001 "Outer" 10 10 200 100
  style popup caption sysmenu visible
  font 8 "MS Sans Serif"
  edit 10 "" 5 5 100 12
  pushbutton 11 "Inner" 5 30 40 14
  checkbox 12 "Check" 5 50 60 10
  radio 13 "One" 80 50 40 10
  radio 14 "Two" 80 62 40 10
  radio 15 "Other group" 80 74 40 10 group
  pushbutton 16 "Disabled" 120 30 40 14 disabled
  ltext -1 "Label" 120 5 60 9
end
dialog 9003 "Defaults" 10 10 200 100
  style popup caption visible
  font 8 "MS Sans Serif"
  pushbutton 31 "First" 5 5 40 14
  defpushbutton 32 "Default" 50 5 40 14
  pushbutton 33 "Third" 95 5 40 14
  edit 34 "" 5 30 60 12
end
dialog 9004 "Disabled default" 10 10 200 100
  style popup caption visible
  font 8 "MS Sans Serif"
  pushbutton 31 "First" 5 5 40 14
  defpushbutton 32 "Default" 50 5 40 14 disabled
end
dialog 9005 "Placed" 0 0 309 149
  style popup caption visible
  font 8 "MS Sans Serif"
  edit 41 "" 123 50 171 15
  pushbutton 42 "?" 121 124 17 15
end
dialog 9002 "Inner" 20 20 100 50
  style popup caption
  font 8 "MS Sans Serif"
  defpushbutton 1 "OK" 5 5 40 14
  pushbutton 21 "End outer" 50 5 40 14
end
)";

std::vector<std::string> Log;
HWND Outer;

INT_PTR InnerProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    Log.push_back("inner init");
    return 1;
  }
  if (message == WM_COMMAND) {
    Log.push_back("inner command " + std::to_string(LowWord(wparam)));
    if (LowWord(wparam) == 21) EndDialog(Outer, 77);  // from outside the outer dialog
    if (LowWord(wparam) == IDOK || LowWord(wparam) == IDCANCEL || LowWord(wparam) == 21) EndDialog(dialog, 5);
    return 1;
  }
  return 0;
}

INT_PTR OuterProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      Outer = dialog;
      Log.push_back("outer init");
      PostMessage(dialog, WM_USER + 50, 1, 0);
      PostMessage(dialog, WM_USER + 50, 2, 0);
      return 1;
    case WM_USER + 50:
      Log.push_back("posted " + std::to_string(wparam));
      return 1;
    case WM_PAINT:
      Log.push_back("paint");
      return 0;
    case WM_LBUTTONDOWN:
      Log.push_back("background " + std::to_string(LowWord(static_cast<uintptr_t>(lparam))) + "," +
                    std::to_string(HighWord(static_cast<uintptr_t>(lparam))));
      return 0;
    case WM_COMMAND: {
      unsigned id = LowWord(wparam);
      unsigned code = HighWord(wparam);
      if (id == 10) {
        if (code == EN_KILLFOCUS) {
          char text[64];
          GetDlgItemText(dialog, 10, text, sizeof text);
          Log.push_back(std::string("edit left: ") + text);
        }
        return 1;
      }
      Log.push_back("command " + std::to_string(id));
      if (id == 11) Log.push_back("inner returned " + std::to_string(DialogBoxParam(nullptr, 9002, dialog, InnerProc, 0)));
      if (id == IDCANCEL) EndDialog(dialog, 2);
      return 1;
    }
    default:
      return 0;
  }
}

class UiLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
    std::string error;
    ASSERT_TRUE(ui::detail::AddTemplates(TestTemplates, &error)) << error;
    Log.clear();
  }
  INT_PTR RunOuter() { return DialogBoxParam(nullptr, 9001, 0, OuterProc, 0); }
};

TEST_F(UiLayer, PostedMessagesInOrderThenPaint) {
  hl::Key(VK_ESCAPE);
  EXPECT_EQ(RunOuter(), 2);
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  // The edit holds the focus from the start (the first tab stop), so Escape
  // has it report first.
  std::vector<std::string> expected = {"outer init", "posted 1", "posted 2", "paint", "edit left: ", "command 2"};
  EXPECT_EQ(Log, expected);
}

TEST_F(UiLayer, InnerDialogEndsTheOuterFromOutside) {
  hl::Click(11);
  hl::Click(21);
  EXPECT_EQ(RunOuter(), 77);
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  auto at = std::find(Log.begin(), Log.end(), "inner returned 5");
  EXPECT_NE(at, Log.end());
}

TEST_F(UiLayer, MissingTemplateReturnsAtOnce) { EXPECT_EQ(DialogBoxParam(nullptr, 4242, 0, OuterProc, 0), -1); }

TEST_F(UiLayer, EditReportsLosingTheFocusBeforeTheClick) {
  hl::Type(10, "typed");
  hl::Click(11);
  hl::Key(VK_ESCAPE);  // closes the inner dialog
  hl::Key(VK_ESCAPE);
  RunOuter();
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  auto left = std::find(Log.begin(), Log.end(), "edit left: typed");
  auto clicked = std::find(Log.begin(), Log.end(), "command 11");
  ASSERT_NE(left, Log.end());
  ASSERT_NE(clicked, Log.end());
  EXPECT_LT(left, clicked);
}

TEST_F(UiLayer, EscapeAndCloseCommitTheFocusedEditFirst) {
  for (bool close : {false, true}) {
    Log.clear();
    hl::Type(10, "kept");
    if (close) {
      hl::Close();
    } else {
      hl::Key(VK_ESCAPE);
    }
    EXPECT_EQ(RunOuter(), 2);
    ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
    auto left = std::find(Log.begin(), Log.end(), "edit left: kept");
    auto cancel = std::find(Log.begin(), Log.end(), "command 2");
    ASSERT_NE(left, Log.end()) << close;
    ASSERT_NE(cancel, Log.end()) << close;
    EXPECT_LT(left, cancel);
  }
}

INT_PTR CommandLogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_COMMAND || HighWord(wparam) != BN_CLICKED) return message == WM_INITDIALOG;
  Log.push_back("command " + std::to_string(LowWord(wparam)));
  if (LowWord(wparam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
  return 1;
}

template <bool Told>
INT_PTR MadeDefaultProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    CreateWindowEx(0, "button", "Made", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 200, 5, 60, 20, dialog,
                   51, nullptr, nullptr);
    if (Told) SendMessage(dialog, DM_SETDEFID, 51, 0);
  }
  return OuterProc(dialog, message, wparam, lparam);
}

// Return presses the default push button as the system's dialog manager
// keeps it: a push button that only has the focus (the first tab stop at the
// start) is not it; one that Tab moved the focus to is; a disabled default
// does nothing; without one Return is IDOK.
TEST_F(UiLayer, ReturnPressesTheDefaultPushButton) {
  struct Case {
    int Template;
    int Tabs;
    const char* Pressed;  // nullptr: nothing
    DLGPROC Proc = CommandLogProc;
  } cases[] = {
      {9003, 0, "command 32"},  // the focus is on 31, the default is 32
      {9003, 2, "command 33"},  // Tab to 32, then to 33
      {9003, 3, "command 32"},  // Tab on to the edit: the dialog's default again
      {9004, 0, nullptr},
      {9001, 0, "command 1", OuterProc},
      // A default push button made after the dialog, with the focus elsewhere:
      // the style alone is not the dialog's default; DM_SETDEFID makes it so.
      {9001, 0, "command 1", MadeDefaultProc<false>},
      {9001, 0, "command 51", MadeDefaultProc<true>},
  };
  for (const Case& c : cases) {
    hl::Reset();
    std::string error;
    ASSERT_TRUE(ui::detail::AddTemplates(TestTemplates, &error)) << error;
    Log.clear();
    for (int i = 0; i < c.Tabs; ++i) hl::Key(VK_TAB);
    hl::Key(VK_RETURN);
    hl::Key(VK_ESCAPE);
    DialogBoxParam(nullptr, c.Template, 0, c.Proc, 0);
    ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
    std::vector<std::string> commands;
    for (const std::string& line : Log) {
      if (line.rfind("command ", 0) == 0 && line != "command 2") commands.push_back(line);
    }
    EXPECT_EQ(commands, c.Pressed ? std::vector<std::string>{c.Pressed} : std::vector<std::string>{})
        << "template " << c.Template << ", " << c.Tabs << " tabs";
  }
}

// Tab goes to the next tab stop and Shift+Tab to the one before, round the
// ends; an edit that the keyboard reaches has its whole text selected (so
// typing replaces it), as the system's dialog manager selects it. Template
// 9003's stops: 31, 32, 33 and the edit 34 holding "old text".
TEST_F(UiLayer, TabAndShiftTabGoRoundTheStopsAndSelectAFieldsText) {
  struct Case {
    std::vector<std::pair<WPARAM, bool>> Keys;  // key, Shift held
    int Focus;
    int Selected;  // characters of the edit's text selected
  } cases[] = {
      {{}, 31, 0},
      {{{VK_TAB, false}}, 32, 0},
      {{{VK_TAB, true}}, 34, 8},
      {{{VK_TAB, false}, {VK_TAB, false}, {VK_TAB, true}}, 32, 0},
      {{{VK_TAB, false}, {VK_TAB, false}, {VK_TAB, false}}, 34, 8},
      {{{VK_TAB, true}, {VK_TAB, true}}, 33, 8},  // left as it was when the focus went on
  };
  for (const Case& c : cases) {
    hl::Reset();
    std::string error;
    ASSERT_TRUE(ui::detail::AddTemplates(TestTemplates, &error)) << error;
    for (auto [key, shifted] : c.Keys) hl::Key(key, shifted);
    hl::Then([&c] {
      hl::DialogState d = hl::ActiveDialog();
      EXPECT_EQ(d.FocusId, c.Focus) << c.Keys.size() << " keys";
      const hl::ControlState* edit = d.Control(34);
      EXPECT_EQ(edit->SelectionStart, 0);
      EXPECT_EQ(edit->SelectionEnd, c.Selected) << "the text selected when Tab reached the edit";
    });
    hl::Key(VK_ESCAPE);
    DialogBoxParam(nullptr, 9003, 0, [](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG) SetDlgItemText(dialog, 34, "old text");
      return CommandLogProc(dialog, message, wparam, 0);
    }, 0);
    ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  }
}

// The arrow keys within a group, on the plain action page as the system's
// dialog manager moves them: Tab reaches the radio group's first button,
// each arrow selects the radio button it reaches (its command follows), and
// the group ends at the next WS_GROUP control, so Down wraps within it.
TEST_F(UiLayer, ArrowKeysMoveWithinTheGroup) {
  struct Case {
    std::vector<WPARAM> Keys;
    int Focus;
    int Checked;  // of the radio buttons
    std::vector<std::string> Commands;
  } cases[] = {
      {{VK_TAB, VK_TAB}, IdActionNothing, IdActionNothing, {}},
      {{VK_TAB, VK_TAB, VK_DOWN, VK_DOWN}, IdActionStartSaver, IdActionStartSaver, {"command 5091", "command 5092"}},
      {{VK_TAB, VK_TAB, VK_UP}, IdActionReadme, IdActionReadme, {"command 5093"}},
      {{VK_TAB, VK_TAB, VK_RIGHT, VK_LEFT}, IdActionNothing, IdActionNothing, {"command 5091", "command 5090"}},
      {{VK_DOWN}, IdCancelWizard, IdActionNothing, {}},  // Next's group: the push buttons before the radios
  };
  for (const Case& c : cases) {
    hl::Reset();
    Log.clear();
    for (WPARAM k : c.Keys) hl::Key(k);
    hl::Then([&c] {
      hl::DialogState d = hl::ActiveDialog();
      EXPECT_EQ(d.FocusId, c.Focus);
      for (int id = IdActionFirst; id <= IdActionReadme; ++id) EXPECT_EQ(d.Control(id)->Check, id == c.Checked) << id;
    });
    hl::Key(VK_ESCAPE);
    DialogBoxParam(nullptr, PageTemplate(PageAction) + PlainSkin, 0, [](HWND dialog, UINT message, WPARAM wparam,
                                                                       LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, IdActionNothing, BST_CHECKED);
        return 1;
      }
      return CommandLogProc(dialog, message, wparam, 0);
    }, 0);
    ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
    std::vector<std::string> commands;
    for (const std::string& line : Log) {
      if (line != "command 2") commands.push_back(line);
    }
    EXPECT_EQ(commands, c.Commands);
  }
}

// F1 asks for the focused control's help with the pointer's position, as the
// system does (a help popup appears at the pointer, not at the control).
TEST_F(UiLayer, HelpKeyGivesThePointersPosition) {
  static HELPINFO Asked;
  static POINT Clicked;
  Asked = HELPINFO();
  hl::ClickAt(290, 140);  // the background: the focus stays on the edit
  hl::Then([] {
    Clicked = POINT{290, 140};
    ClientToScreen(GetForegroundWindow(), &Clicked);
  });
  hl::Key(VK_F1);
  hl::Key(VK_ESCAPE);
  DialogBoxParam(nullptr, 9001, 0, [](HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) -> INT_PTR {
    if (message == WM_HELP) Asked = *reinterpret_cast<const HELPINFO*>(lparam);
    return OuterProc(dialog, message, wparam, lparam);
  }, 0);
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  EXPECT_EQ(Asked.iCtrlId, 10);
  EXPECT_EQ(Asked.MousePos.x, Clicked.x);
  EXPECT_EQ(Asked.MousePos.y, Clicked.y);
}

TEST_F(UiLayer, AutomaticButtonsAndDisabledControls) {
  hl::Click(12);
  hl::Click(13);
  hl::Click(14);
  hl::Click(15);
  hl::Click(16);  // disabled: nothing happens
  hl::Then([] {
    hl::DialogState d = hl::ActiveDialog();
    EXPECT_EQ(d.Control(12)->Check, 1);
    EXPECT_EQ(d.Control(13)->Check, 0) << "a radio clears the others of its group";
    EXPECT_EQ(d.Control(14)->Check, 1);
    EXPECT_EQ(d.Control(15)->Check, 1) << "the next group is not touched";
    EXPECT_EQ(d.FocusId, 15);
  });
  hl::Key(VK_ESCAPE);
  RunOuter();
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "command 16"), 0);
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "command 14"), 1);
}

TEST_F(UiLayer, BackgroundClicksCarryClientCoordinates) {
  // The label is a static: clicks on it go to the dialog.
  RECT label{120, 5, 180, 14};
  MapDialogRect(0, &label);
  hl::ClickAt(label.left + 2, label.top + 2);
  hl::ClickAt(290, 140);
  hl::Key(VK_ESCAPE);
  RunOuter();
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  std::string first = "background " + std::to_string(label.left + 2) + "," + std::to_string(label.top + 2);
  EXPECT_NE(std::find(Log.begin(), Log.end(), first), Log.end());
  EXPECT_NE(std::find(Log.begin(), Log.end(), "background 290,140"), Log.end());
}

TEST_F(UiLayer, GeometryInScreenPixels) {
  hl::Then([] {
    hl::DialogState d = hl::ActiveDialog();
    // 200 x 100 dialog units are 300 x 163 client pixels, plus the frame.
    EXPECT_EQ(d.Rect.right - d.Rect.left, 300 + 6);
    EXPECT_EQ(d.Rect.bottom - d.Rect.top, 163 + 22 + 3);
    EXPECT_EQ(d.Control(11)->Rect.left, 8);  // 5 units
    EXPECT_EQ(d.Control(11)->Rect.top, 49);  // 30 units
    RECT r{0, 0, 470, 245};
    AdjustWindowRect(&r, WS_CAPTION, 0);
    EXPECT_EQ(r.left, -3);
    EXPECT_EQ(r.top, -22);
    EXPECT_EQ(r.right, 473);
    EXPECT_EQ(r.bottom, 248);
  });
  hl::Key(VK_ESCAPE);
  RunOuter();
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
}

// A template's controls where the system's dialog manager puts them (the
// figures of the plain pages' installer field and "?" under Windows):
// position and size are each converted from dialog units.
TEST_F(UiLayer, TemplateControlsWhereTheSystemPutsThem) {
  hl::Then([] {
    hl::DialogState d = hl::ActiveDialog();
    struct {
      int Id;
      RECT Rect;
    } expected[] = {{41, {185, 81, 442, 105}}, {42, {182, 202, 208, 226}}};
    for (const auto& e : expected) {
      const hl::ControlState* c = d.Control(e.Id);
      ASSERT_NE(c, nullptr) << e.Id;
      EXPECT_EQ(c->Rect.left, e.Rect.left) << e.Id;
      EXPECT_EQ(c->Rect.top, e.Rect.top) << e.Id;
      EXPECT_EQ(c->Rect.right, e.Rect.right) << e.Id;
      EXPECT_EQ(c->Rect.bottom, e.Rect.bottom) << e.Id;
    }
  });
  hl::Key(VK_ESCAPE);
  DialogBoxParam(nullptr, 9005, 0, CommandLogProc, 0);
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
}

TEST_F(UiLayer, AnExhaustedScriptFailsWithTheStateAndNeverHangs) {
  hl::Type(10, "half done");
  INT_PTR result = RunOuter();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(hl::Failed());
  std::string report = hl::FailureReport();
  EXPECT_NE(report.find("ran out"), std::string::npos) << report;
  EXPECT_NE(report.find("dialog 9001 \"Outer\""), std::string::npos) << report;
  EXPECT_NE(report.find("half done"), std::string::npos) << report;
}

TEST_F(UiLayer, ActionsThatCannotBeDoneFail) {
  hl::Click(999);
  RunOuter();
  EXPECT_TRUE(hl::Failed());
  EXPECT_NE(hl::FailureReport().find("control 999"), std::string::npos) << hl::FailureReport();
}

TEST_F(UiLayer, ConsoleMessageDialogsReturnAtOnce) {
  hl::UseConsole(true);
  testing::internal::CaptureStderr();
  INT_PTR r = DialogBoxParam(nullptr, 252, 0, nullptr, 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(err, "lumivert: Lumivert: Can't create the installer file.\n");
  EXPECT_FALSE(hl::Failed());
}

TEST_F(UiLayer, WindowsInZOrderAndForeignCommands) {
  hl::AddForeignWindow("Other program", "Xterm");
  hl::Then([] {
    HWND top = GetWindow(GetDesktopWindow(), GW_CHILD);
    char title[64];
    GetWindowText(top, title, sizeof title);
    EXPECT_STREQ(title, "Outer") << "the newest window is on top";
    HWND next = GetWindow(top, GW_HWNDNEXT);
    GetWindowText(next, title, sizeof title);
    EXPECT_STREQ(title, "Other program");
    SendMessage(next, WM_COMMAND, IDCANCEL, 0);
  });
  hl::Key(VK_ESCAPE);
  RunOuter();
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  EXPECT_EQ(hl::ClosedForeignWindows(), std::vector<std::string>({"Other program"}));
}

// The desktop's scale: LUMIVERT_SCALE, else GDK_SCALE (whole factors, as
// GTK takes it), else the X resources' Xft.dpi over 96; from 1 to 4.
TEST(DisplayScale, FromTheSettingThenGtkThenTheResources) {
  struct Case {
    const char* Lumivert;
    const char* Gdk;
    const char* Resources;
    double Scale;
  } cases[] = {
      {nullptr, nullptr, nullptr, 1},
      {nullptr, nullptr, "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
      {nullptr, nullptr, "*Xft.dpi: 192\n", 2},
      {nullptr, nullptr, "Xft.dpi:\t96\nXft.dpi:\t120\n", 1.25},  // the last one counts
      {nullptr, nullptr, "Xft.dpix:\t192\nXft.dpi:\tnone\n", 1},
      {nullptr, "2", "Xft.dpi:\t144\n", 2},
      {nullptr, "1.5", "Xft.dpi:\t144\n", 1.5},  // GTK takes whole factors only: the resources count
      {"1.75", "2", "Xft.dpi:\t144\n", 1.75},
      {"150%", nullptr, nullptr, 1.5},
      {"2 ", nullptr, nullptr, 2},
      {"abc", "2", nullptr, 2},
      {"0.5", nullptr, nullptr, 1},
      {"9", nullptr, nullptr, 4},
      {"", "", "", 1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ui::DisplayScale(c.Lumivert, c.Gdk, c.Resources), c.Scale)
        << (c.Lumivert ? c.Lumivert : "-") << " " << (c.Gdk ? c.Gdk : "-") << " " << (c.Resources ? c.Resources : "-");
  }
}

// A dropped URI list gives the path of its first file; a file of another
// computer, or another scheme, is refused as elsewhere.
TEST(Drops, TheFirstLocalFileOfAUriList) {
  struct Case {
    const char* Text;
    ui::Drop::Kind What;
    const char* Path;
  } cases[] = {
      {"file:///home/u/My%20Movies/movie%2Bone.exe\r\nfile:///home/u/other.exe\r\n", ui::Drop::File,
       "/home/u/My Movies/movie+one.exe"},
      {"# a comment\r\n\r\nfile:///tmp/a.exe", ui::Drop::File, "/tmp/a.exe"},
      {"file://localhost/tmp/a.exe\n", ui::Drop::File, "/tmp/a.exe"},
      {"FILE://Workstation/tmp/a.exe\n", ui::Drop::File, "/tmp/a.exe"},  // this computer, named in any case
      {"file:/tmp/100%25%zz.exe", ui::Drop::File, "/tmp/100%%zz.exe"},    // an escape that is none stays
      {"file:///tmp/%C3%A9t%C3%A9.exe?x#y", ui::Drop::File, "/tmp/\xC3\xA9t\xC3\xA9.exe"},
      {"/home/u/plain path.exe\n", ui::Drop::File, "/home/u/plain path.exe"},
      {"file://server/share/a.exe", ui::Drop::Elsewhere, ""},
      {"http://www.example.com/a.exe", ui::Drop::Elsewhere, ""},
      {"smb://server/share/a.exe\nfile:///tmp/a.exe", ui::Drop::Elsewhere, ""},  // the first entry counts
      {"file:///tmp/a%0Ab.exe", ui::Drop::Nothing, ""},
      {"file:///tmp/a%00b.exe", ui::Drop::Nothing, ""},
      {"some text", ui::Drop::Nothing, ""},
      {"# only a comment\r\n", ui::Drop::Nothing, ""},
      {"", ui::Drop::Nothing, ""},
  };
  for (const Case& c : cases) {
    ui::Drop drop = ui::ReadDrop(c.Text, "workstation");
    EXPECT_EQ(drop.What, c.What) << c.Text;
    EXPECT_EQ(drop.Path, c.Path) << c.Text;
  }
}

TEST_F(UiLayer, TemplateParserReportsTheLine) {
  std::vector<ui::detail::DialogTemplate> out;
  std::string error;
  EXPECT_FALSE(ui::detail::ParseTemplates("dialog 1 \"x\" 0 0 10 10\n  bogus 1 2\nend\n", &out, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_NE(ui::detail::FindTemplate(MessageCannotCreate), nullptr) << "the built-in templates parse";
  EXPECT_NE(ui::detail::FindTemplate(ProgressTemplate + NtSkinOffset), nullptr);
}

}  // namespace

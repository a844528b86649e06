// The message dialogs: which template, their size and place, their title.
#include <gtest/gtest.h>

#include "app/start/app.h"
#include "app_support.h"
#include "app/builder/progress.h"
#include "app/checks/report.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "app/shell/message_dialog.h"
#include "ui/headless/headless.h"

namespace hl = ui::headless;

namespace {

// Drives the program's message dialogs on the headless UI and checks the template, rectangle,
// title and closing of each. Input is queued first, because showing a dialog blocks until
// something ends it; the queued steps then run against the open dialog. The tests steer the code
// through globals such as SkinOffset and PagePlacement, so SetUp calls ResetRunState before every
// test.
class MessageDialogs : public LumivertTest {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    ResetRunState();
  }
  // Shows a message and returns the dialog as it stood.
  hl::DialogState Show(int base) {
    hl::DialogState seen;
    // The order matters: the state is copied while the dialog still stands, and only then does the
    // queued OK end it.
    hl::Then([&] { seen = hl::ActiveDialog(); });
    hl::Click(ui::IDOK);
    ShowMessageDialog(0, base);
    EXPECT_FALSE(hl::Failed()) << hl::FailureReport();
    return seen;
  }
};

TEST_F(MessageDialogs, TemplateFollowsTheSystemThenTheSkin) {
  struct Case {
    int Skin;
    int Nt;
    int Template;
  } cases[] = {{BitmapSkin, 0, MessageCannotCreate},
               {PlainSkin, 0, MessageCannotCreate + PlainSkin},
               {BitmapSkin, NtSkinOffset, MessageCannotCreate + PlainSkin},
               {PlainSkin, NtSkinOffset - PlainSkin, MessageCannotCreate + PlainSkin}};
  for (const Case& c : cases) {
    SkinOffset = c.Skin;
    NtDialogOffset = c.Nt;
    EXPECT_EQ(Show(MessageCannotCreate).TemplateId, c.Template) << c.Skin << " " << c.Nt;
  }
}

TEST_F(MessageDialogs, BitmapKindGetsItsSizeAndOkButton) {
  PagePlacement = Placement{100, 160, 477, 271};
  hl::DialogState d = Show(MessageCreated);
  ASSERT_TRUE(d.Found);
  const hl::ControlState* ok = d.Control(ui::IDOK);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Text, "OK");
  EXPECT_EQ(ok->Rect.left, 78);
  EXPECT_EQ(ok->Rect.top, 74);
  EXPECT_EQ(ok->Rect.right - ok->Rect.left, 70);
  EXPECT_EQ(ok->Rect.bottom - ok->Rect.top, 24);
  // The outer rectangle of a 226 x 103 client area, plus one pixel.
  int w = 226 + 6 + 1, h = 103 + 22 + 3 + 1;
  EXPECT_EQ(d.Rect.right - d.Rect.left, w);
  EXPECT_EQ(d.Rect.bottom - d.Rect.top, h);
  EXPECT_EQ(d.Rect.left, 100 + (477 - w) / 2);
  EXPECT_EQ(d.Rect.top, 160 + (271 - h) / 2);
  EXPECT_EQ(d.Title, "Lumivert");
}

TEST_F(MessageDialogs, NeverOffTheLeftOrTop) {
  // Centring on an empty page at a negative origin gives negative coordinates, which must be
  // raised to 0.
  PagePlacement = Placement{-300, -200, 0, 0};
  hl::DialogState d = Show(MessageCannotCreate);
  EXPECT_EQ(d.Rect.left, 0);
  EXPECT_EQ(d.Rect.top, 0);
}

TEST_F(MessageDialogs, CaptionIsUsedOnceThenTheTemplateTitle) {
  SetMessageCaption("Error opening BMP");
  EXPECT_EQ(Show(MessageReadError).Title, "Error opening BMP");
  EXPECT_EQ(Show(MessageReadError).Title, "Lumivert");
  SkinOffset = PlainSkin;
  SetMessageCaption("Another");
  EXPECT_EQ(Show(MessageNotBmp).Title, "Another");
  EXPECT_EQ(MessageCaption[0], '\0');
  // Still 1 after three dialogs, so this does not count them.
  EXPECT_EQ(MessageShown, 1);
}

TEST_F(MessageDialogs, EscapeAndTheCloseBoxEndThem) {
  hl::Key(ui::VK_ESCAPE);
  ShowMessageDialog(0, MessageBmpTooLarge);
  hl::Close();
  ShowMessageDialog(0, MessageNot256Colors + PlainSkin);
  EXPECT_FALSE(hl::Failed()) << hl::FailureReport();
  EXPECT_EQ(MessageDialogOpen, 0);
}

TEST_F(MessageDialogs, TheProgressWindowEndsFirst) {
  // A progress window stands open; the message must not hide behind it.
  BeforeMessageDialog = EndProgressWindow;
  bool progress_gone = false;
  // Runs inside the progress window's own modal call, so the message opens nested in it and takes
  // the OK click queued below. The flag is read as soon as the message returns, before the outer
  // DialogBoxParam does.
  hl::Then([&] {
    ShowMessageDialog(0, MessageCannotCreate);
    progress_gone = ProgressWindow == 0;
  });
  hl::Click(ui::IDOK);
  BuildPending = 0;  // the window only stands; no build
  ui::DialogBoxParam(nullptr, ProgressTemplate, 0, ProgressWindowProc, 0);
  EXPECT_FALSE(hl::Failed()) << hl::FailureReport();
  EXPECT_TRUE(progress_gone);
  EXPECT_EQ(hl::Messages().back(), "Lumivert: Can't create the installer file.");
}

}  // namespace

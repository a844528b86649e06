// The progress window and the message pump of a compressed build.
#include <gtest/gtest.h>

#include "app/start/app.h"
#include "app_support.h"
#include "app/builder/progress.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "ui/headless/headless.h"
#include "ui/model.h"
#include "app/settings/settings.h"
#include "stream_helpers.h"

namespace hl = ui::headless;
using namespace ui;

namespace {

// Drives the progress window procedure and PumpMessages directly against the headless window
// system, then checks the same state through whole builds started with Run. The tests read and set
// globals of the program such as PumpCounter, BuildPending and ProgressBar, so SetUp resets the
// run state after the base fixture is ready. Small dialog procedures put in place of a window's
// own count what a pump delivers.
class Progress : public LumivertTest {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    ResetRunState();
  }
};

int Pumped;
INT_PTR CountingProc(HWND, UINT message, WPARAM, LPARAM) {
  // A private message number keeps the window system's own messages out of the count.
  if (message == WM_USER + 7) ++Pumped;
  return 0;
}

TEST_F(Progress, SeveralPaintsStartOneBuild) {
  hl::UseConsole(true);
  HWND window = CreateWindowEx(0, "#32770", "", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) ProgressWindowProc(window, WM_PAINT, 0, 0);
  testing::internal::CaptureStderr();
  int requests = 0;
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    // The loop stands in for a dispatcher: it empties the queue, drops unrelated messages and
    // hands the build requests to the procedure itself.
    if (msg.message != WM_BUILD_INSTALLER) continue;
    ++requests;
    ProgressWindowProc(window, msg.message, msg.wParam, msg.lParam);
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(requests, 3);
  // The settings name no projector, so each build says so: one build, one message.
  EXPECT_EQ(hl::Messages(), std::vector<std::string>({"Error opening projector: Error reading input file."}));
  EXPECT_EQ(BuildPending, 0);
}

TEST_F(Progress, FirstPumpAtThe128thTick) {
  HWND window = CreateWindowEx(0, "#32770", "", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr, nullptr);
  ui::detail::Find(window)->DialogProc = CountingProc;
  Pumped = 0;
  PostMessage(window, WM_USER + 7, 0, 0);
  // With the counter fresh from the reset, calls 1 to 127 must leave the posted message in the
  // queue; call 128 delivers it.
  for (int i = 0; i < 127; ++i) PumpMessages();
  EXPECT_EQ(Pumped, 0);
  PumpMessages();
  EXPECT_EQ(Pumped, 1);
  PostMessage(window, WM_USER + 7, 0, 0);
  for (int i = 0; i < 127; ++i) PumpMessages();
  EXPECT_EQ(Pumped, 1) << "then every 128th again";
  PumpMessages();
  EXPECT_EQ(Pumped, 2);
}

int Painted;
INT_PTR PaintPostsProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_PAINT) {
    ++Painted;
    // Posting from inside the paint puts a message behind it, so one pump meets a paint followed
    // by something else.
    PostMessage(dialog, WM_USER + 7, 0, 0);
  }
  if (message == WM_USER + 7) ++Pumped;
  return 0;
}

TEST_F(Progress, AfterPaintsAndAnotherMessageTheNextTickPumpsAgain) {
  HWND window = CreateWindowEx(0, "#32770", "", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr, nullptr);
  ui::detail::Find(window)->DialogProc = PaintPostsProc;
  ShowWindow(window, SW_SHOW);  // needs painting
  Pumped = 0;
  Painted = 0;
  // One short of 128, so the single call below is the one that pumps.
  PumpCounter = 127;
  PumpMessages();
  EXPECT_EQ(Painted, 1);
  EXPECT_EQ(Pumped, 1);
  EXPECT_EQ(PumpCounter, 127) << "a paint run followed by a message: pump at the very next tick";
  PostMessage(window, WM_USER + 7, 0, 0);
  PumpMessages();
  EXPECT_EQ(Pumped, 2);
}

TEST_F(Progress, ThirdPaintInARowWaits) {
  Painted = 0;
  HWND windows[3];
  for (HWND& w : windows) {
    w = CreateWindowEx(0, "#32770", "", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr, nullptr);
    // The lambda captures nothing and reaches the count only because Painted is at namespace
    // scope.
    ui::detail::Find(w)->DialogProc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
      if (m == WM_PAINT) ++Painted;
      return 0;
    };
    ShowWindow(w, SW_SHOW);
  }
  PumpCounter = 127;
  PumpMessages();
  // Three windows wait to be painted, but one pump delivers two paints and leaves the third for
  // later.
  EXPECT_EQ(Painted, 2);
}

TEST_F(Progress, CentredOnTheDesktopInAnAutomaticBuild) {
  PagePlacement = Placement{512, 384, 0, 0};
  BuildPending = 0;
  RECT seen{};
  HWND bar = 0;
  // Queued before the dialog opens, because DialogBoxParam returns only once the window has ended.
  // The rectangle and the bar's handle are therefore taken inside, ahead of EndProgressWindow.
  hl::Then([&] {
    GetWindowRect(ProgressWindow, &seen);
    bar = ProgressBar;
    EndProgressWindow();
  });
  DialogBoxParam(nullptr, ProgressTemplate, 0, ProgressWindowProc, 0);
  ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  int w = 187 + 2 + 1, h = 51 + 2 + 1;  // a 1-pixel border, plus one
  EXPECT_EQ(seen.right - seen.left, w);
  EXPECT_EQ(seen.bottom - seen.top, h);
  // The placement gives the centre: w is 190 and h is 54, so the window starts at 512 - 95 = 417
  // and 384 - 27 = 357.
  EXPECT_EQ(seen.left, 512 - w / 2);
  EXPECT_EQ(seen.top, 384 - h / 2);
  EXPECT_NE(bar, 0);
}

// The window is sized for a client area of 187 x 51 (plus one) inside a
// 1-pixel border: its 188 x 52 picture is shown whole, in every template.
TEST_F(Progress, ShowsItsWholePicture) {
  for (int id : {ProgressTemplate, ProgressTemplate + PlainSkin, ProgressTemplate + NtSkinOffset}) {
    ResetRunState();
    BuildPending = 0;
    RECT client{};
    hl::DialogState shown;
    hl::Then([&] {
      GetClientRect(ProgressWindow, &client);
      shown = hl::DialogWithTemplate(id);
      EndProgressWindow();
    });
    DialogBoxParam(nullptr, id, 0, ProgressWindowProc, 0);
    ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
    EXPECT_EQ(client.right, 188) << id;
    EXPECT_EQ(client.bottom, 52) << id;
    const hl::ControlState* picture = shown.Control(-1);
    ASSERT_NE(picture, nullptr) << id;
    EXPECT_EQ(picture->Rect.right - picture->Rect.left, 188) << id;
    EXPECT_EQ(picture->Rect.bottom - picture->Rect.top, 52) << id;
    // The right size alone would not do: a picture shifted inside the window would still be cut
    // off at the right or bottom edge.
    EXPECT_LE(picture->Rect.right, client.right) << id;
    EXPECT_LE(picture->Rect.bottom, client.bottom) << id;
  }
}

TEST_F(Progress, OnlyACompressedBuildUsesTheHooksAndTheWindow) {
  WriteAll(dir / "MOVIE.EXE", MakeProjector(200000));
  WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\n");
  ASSERT_EQ(Run("-a"), 0) << Err;
  EXPECT_EQ(BytesDone, 0);
  EXPECT_EQ(PumpCounter, 0);
  EXPECT_EQ(ProgressBar, 0) << "no progress window";

  WriteIni("ProjectorFile=" + (dir / "MOVIE.EXE") + "\nCompressInstaller=1\n");
  ASSERT_EQ(Run("-a"), 0) << Err;
  EXPECT_GT(BytesDone, 200000);
  // A count above 128 means the build's ticks went past the first pump.
  EXPECT_GT(PumpCounter, 128);
  EXPECT_NE(ProgressBar, 0);

  // Nothing of the build stays installed: a later expansion in the process
  // moves neither the bar nor the pump.
  const int32_t done = BytesDone, pumped = PumpCounter;
  // The result of 1 shows that the expansion really ran, so the unchanged counters below mean
  // something.
  EXPECT_EQ(Expand(Compress(Generate("text", 300000, 5))).Result, 1);
  EXPECT_EQ(BytesDone, done);
  EXPECT_EQ(PumpCounter, pumped);
}

}  // namespace

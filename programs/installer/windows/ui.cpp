/*
 * Puts up the installer's question, its progress window and its message boxes with plain Win32
 * calls. Both windows are built the same way: the text is measured in the message font, the client
 * size is worked out from it, MakeFrame centres the window and MakeChild fills it. The question
 * runs its own message loop and gets its answer from the window procedure through Answer and
 * AllUsersChosen. The progress window has no loop, so it is repainted only while somebody pumps
 * messages. All this state is file-wide, so there can be one question and one progress window at a
 * time.
 */
#include "programs/installer/windows/ui.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "programs/common/win32.h"

namespace {

// Sizes at 96 dots per inch, scaled to the screen's (the programs say they
// are aware of it, so the system draws them as they draw themselves).
constexpr int MarginAt96 = 14;
constexpr int ButtonHeightAt96 = 26;
constexpr int ButtonMinWidthAt96 = 88;
constexpr int TextWidthAt96 = 360;
constexpr int BarHeightAt96 = 18;
constexpr int BoxHeightAt96 = 20;
constexpr int YesId = IDYES;
constexpr int NoId = IDNO;
// Shares the number space of WM_COMMAND with the system's ids, so it must differ from IDYES, IDNO,
// IDOK and IDCANCEL, which QuestionProc acts on.
constexpr int AllUsersId = 100;

// The size of a text in the message font, wrapped at width.
SIZE TextSize(const std::wstring& text, int width) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MessageFont());
  RECT r = {0, 0, width, 0};
  // DT_CALCRECT draws nothing: it sets the rectangle's height to that of the wrapped lines and
  // fits its width to the text. A short label measured at 1000 thus gives its own width on one
  // line.
  DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// YesId or NoId; set before the window is destroyed and read by AskQuestion once its loop has
// ended.
int Answer;
bool AllUsersChosen;

LRESULT CALLBACK QuestionProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id == YesId || id == NoId || id == IDCANCEL) {
        Answer = id == YesId ? YesId : NoId;
        // The box is read before DestroyWindow, which destroys the child controls too.
        HWND box = GetDlgItem(window, AllUsersId);
        AllUsersChosen = box != nullptr && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
        DestroyWindow(window);
      } else if (id == IDOK) {
        // The dialog keyboard handling sends IDOK for Return when the window names no default
        // button; it is passed on as yes.
        SendMessageW(window, WM_COMMAND, YesId, 0);
      }
      return 0;
    }
    case WM_CLOSE:
      Answer = NoId;
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Ends the GetMessageW loop in AskQuestion, which takes this quit message off the queue.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// Registering a name a second time fails and changes nothing, so the result is not looked at and
// the name is good for either case.
const wchar_t* RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A class brush given as a system colour has to be the colour's number plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  // The program's own icon (resource 1), as Explorer shows it.
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  if (wc.hIcon == nullptr) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
  return name;
}

HWND MakeChild(HWND parent, const wchar_t* kind, const std::wstring& text, DWORD style, int x, int y, int w, int h,
               int id) {
  // For a child window the menu parameter carries the control's id, by which GetDlgItem and
  // WM_COMMAND know it.
  HWND child = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  // A new control draws in the old system font; without this the text would not fit the size that
  // TextSize measured.
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(MessageFont()), TRUE);
  return child;
}

// A top-level window of the given client size, centred on the work area.
HWND MakeFrame(const wchar_t* kind, const std::wstring& title, int client_width, int client_height, DWORD style) {
  // The rectangle grows outwards from the client area, so left and top turn negative and the outer
  // size is the difference. Both style values must be those given to CreateWindowExW, or the
  // client area comes out wrong.
  RECT frame = {0, 0, client_width, client_height};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  int fw = frame.right - frame.left;
  int fh = frame.bottom - frame.top;
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return CreateWindowExW(WS_EX_DLGMODALFRAME, kind, title.c_str(), style, work.left + (work.right - work.left - fw) / 2,
                         work.top + (work.bottom - work.top - fh) / 2, fw, fh, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Null while no progress window is open; ShowMessage then has no owner for its box.
HWND Progress;
HWND ProgressBar;

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) return 0;  // the work ends it
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

bool AskQuestion(const std::wstring& title, const std::wstring& question, const std::wstring& yes,
                 const std::wstring& no, bool* all_users) {
  const int Margin = ScaleForDpi(MarginAt96), ButtonHeight = ScaleForDpi(ButtonHeightAt96);
  const int ButtonMinWidth = ScaleForDpi(ButtonMinWidthAt96), TextWidth = ScaleForDpi(TextWidthAt96);
  const wchar_t* kind = RegisterWindowClass(L"LumivertInstallerQuestion", QuestionProc);
  SIZE text = TextSize(question, TextWidth);
  const std::wstring box_text = L"Install for &all users of this computer";
  // Only the height of this is used; the box itself gets the full width between the margins.
  SIZE box = TextSize(box_text, 1000);
  int box_height = box.cy > ScaleForDpi(BoxHeightAt96) ? box.cy : ScaleForDpi(BoxHeightAt96);
  int yes_width = TextSize(yes, 1000).cx + ScaleForDpi(24);
  int no_width = TextSize(no, 1000).cx + ScaleForDpi(24);
  if (yes_width < ButtonMinWidth) yes_width = ButtonMinWidth;
  if (no_width < ButtonMinWidth) no_width = ButtonMinWidth;
  // At 96 dots per inch this is 360 + 28 = 388. Two buttons of 88 with 7 between them take 183,
  // and 211 with the margins, so 388 stays and x below becomes 191. Only long button texts widen
  // the window.
  int width = TextWidth + 2 * Margin;
  int buttons = yes_width + Margin / 2 + no_width;
  if (buttons + 2 * Margin > width) width = buttons + 2 * Margin;
  int height = Margin + text.cy + Margin + box_height + Margin + ButtonHeight + Margin;
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_POPUP;
  HWND window = MakeFrame(kind, title, width, height, style);
  // A window that cannot be made counts as no, and *all_users keeps its value.
  if (window == nullptr) return false;
  MakeChild(window, L"STATIC", question, SS_LEFT | SS_NOPREFIX, Margin, Margin, width - 2 * Margin, text.cy, -1);
  HWND choice = MakeChild(window, L"BUTTON", box_text, WS_TABSTOP | BS_AUTOCHECKBOX, Margin, Margin + text.cy + Margin,
                          width - 2 * Margin, box_height, AllUsersId);
  SendMessageW(choice, BM_SETCHECK, *all_users ? BST_CHECKED : BST_UNCHECKED, 0);
  int y = height - Margin - ButtonHeight;
  int x = width - Margin - buttons;
  HWND yes_button = MakeChild(window, L"BUTTON", yes, WS_TABSTOP | BS_DEFPUSHBUTTON, x, y, yes_width, ButtonHeight, YesId);
  MakeChild(window, L"BUTTON", no, WS_TABSTOP | BS_PUSHBUTTON, x + yes_width + Margin / 2, y, no_width, ButtonHeight,
            NoId);
  SendMessageW(window, DM_SETDEFID, YesId, 0);
  // Set before the first message is handled, so a window that goes away without an answer counts
  // as no.
  Answer = NoId;
  AllUsersChosen = *all_users;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(yes_button);
  MSG msg;
  // GetMessageW gives 0 for the quit message and -1 for an error; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && IsWindow(window)) {
      // Return chooses the focused push button, which starts as yes; on the
      // box it goes on as yes.
      HWND focus = GetFocus();
      int id = focus != nullptr ? GetDlgCtrlID(focus) : YesId;
      SendMessageW(window, WM_COMMAND, id == NoId ? NoId : YesId, 0);
      continue;
    }
    // Handles Tab between the controls and turns Escape into IDCANCEL. The window is already gone
    // when the loop runs on to the quit message, hence IsWindow.
    if (IsWindow(window) && IsDialogMessageW(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  *all_users = AllUsersChosen;
  return Answer == YesId;
}

void ProgressOpen(const std::wstring& title, const std::wstring& text) {
  // The progress bar's class exists only after this call, so it comes before MakeChild asks for
  // it.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const wchar_t* kind = RegisterWindowClass(L"LumivertInstallerProgress", ProgressProc);
  const int Margin = ScaleForDpi(MarginAt96), TextWidth = ScaleForDpi(TextWidthAt96), Bar = ScaleForDpi(BarHeightAt96);
  SIZE size = TextSize(text, TextWidth);
  int width = TextWidth + 2 * Margin;
  int height = Margin + size.cy + Margin + Bar + Margin;
  Progress = MakeFrame(kind, title, width, height, WS_CAPTION | WS_POPUP);
  // ProgressBar is then not set here, and ProgressSet does nothing while it is null: the work goes
  // on without a window.
  if (Progress == nullptr) return;
  MakeChild(Progress, L"STATIC", text, SS_LEFT | SS_NOPREFIX, Margin, Margin, TextWidth, size.cy, -1);
  ProgressBar = MakeChild(Progress, PROGRESS_CLASSW, L"", 0, Margin, Margin + size.cy + Margin, TextWidth, Bar, -1);
  SendMessageW(ProgressBar, PBM_SETRANGE32, 0, 1000);
  ShowWindow(Progress, SW_SHOW);
  // Paints at once, since the caller goes on to its work and no loop would deliver the paint
  // message.
  UpdateWindow(Progress);
  PumpWindowMessages();
}

void ProgressSet(int64_t done, int64_t total) {
  if (ProgressBar == nullptr) return;
  // Thousandths, to match the bar's range: 3 of 8 gives 375. Multiplying first matters, as 3 / 8
  // alone would be 0 in whole numbers. A total of 0 shows an empty bar.
  int at = total > 0 ? static_cast<int>(done * 1000 / total) : 0;
  SendMessageW(ProgressBar, PBM_SETPOS, static_cast<WPARAM>(at), 0);
  PumpWindowMessages();
}

void ProgressClose() {
  // Works without an open window too; the handles are cleared so that later calls do not use a
  // destroyed one.
  if (Progress != nullptr) DestroyWindow(Progress);
  Progress = nullptr;
  ProgressBar = nullptr;
  PumpWindowMessages();
}

void PumpWindowMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessageW returns the quit message like any other; it is dropped here, and the messages
    // after it are still served.
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void ShowMessage(const std::wstring& title, const std::wstring& text, UINT icon) {
  // As owner, the progress window is disabled until the box is answered and stays beneath it.
  MessageBoxW(Progress, text.c_str(), title.c_str(), MB_OK | icon | MB_SETFOREGROUND);
}

// The help viewer on the system (what WinHelp shows, ui/help.h):
// a topic in a window of its own titled "TITLE - Lumivert Help", and a popup
// at the pointer like a tooltip. The popup is the active window while it is
// shown: it ends at the next key (which does nothing else), at a click (which
// acts where it lands, as the window it lands on becomes the active one), and
// when a dialog comes or goes. The backend object that shows it is in
// backend.cpp.
#include <algorithm>

#include "ui/win32/native.h"

namespace ui::win32 {

namespace {

const wchar_t TopicClass[] = L"LumivertHelp";
const wchar_t PopupClass[] = L"LumivertHelpPopup";
// Sizes at 96 dots per inch, scaled to the screen's where they are used.
constexpr int TopicWidthAt96 = 460;
constexpr int TopicHeightAt96 = 340;
constexpr int PopupTextWidthAt96 = 300;
constexpr int PopupMarginAt96 = 8;
constexpr int TopicMarginAt96 = 8;

::HWND Topic;
::HWND TopicText;
::HWND Popup;
std::wstring PopupText;
::HWND ActiveBeforePopup;
::HFONT TextFont;

::HFONT MessageFont() {
  if (TextFont == nullptr) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      TextFont = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    if (TextFont == nullptr) TextFont = static_cast<::HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  return TextFont;
}

// Line ends as an edit control shows them.
std::wstring WithCarriageReturns(const std::string& text) {
  std::wstring wide = Widen(text);
  std::wstring out;
  for (wchar_t c : wide) {
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

LRESULT CALLBACK TopicProcedure(::HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (TopicText != nullptr) {
        int m = Scaled(TopicMarginAt96);
        MoveWindow(TopicText, m, m, LOWORD(lparam) - 2 * m, HIWORD(lparam) - 2 * m, TRUE);
      }
      return 0;
    case WM_SETFOCUS:
      if (TopicText != nullptr) ::SetFocus(TopicText);
      return 0;
    case WM_COMMAND:
      // The text is read, not edited: no caret in it.
      if (HIWORD(wparam) == EN_SETFOCUS) HideCaret(reinterpret_cast<::HWND>(lparam));
      return 0;
    case WM_CTLCOLORSTATIC:
      // A read-only edit: the text on the window's colour, as help is shown.
      if (reinterpret_cast<::HWND>(lparam) == TopicText) {
        SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_DESTROY:
      Topic = nullptr;
      TopicText = nullptr;
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void EndPopup() {
  if (Popup == nullptr) return;
  ::HWND popup = Popup;
  Popup = nullptr;
  ::DestroyWindow(popup);
  if (ActiveBeforePopup != nullptr && ::IsWindow(ActiveBeforePopup)) ::SetForegroundWindow(ActiveBeforePopup);
  ActiveBeforePopup = nullptr;
}

LRESULT CALLBACK PopupProcedure(::HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      ::RECT r;
      ::GetClientRect(window, &r);
      InflateRect(&r, -Scaled(PopupMarginAt96), -Scaled(PopupMarginAt96));
      HGDIOBJ old = SelectObject(dc, MessageFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
      DrawTextW(dc, PopupText.c_str(), static_cast<int>(PopupText.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, old);
      EndPaint(window, &paint);
      return 0;
    }
    // A key that ends the popup goes no further; so does a click on it.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      EndPopup();
      return 0;
    case WM_ACTIVATE:
      // Another window of the program became the active one: by a click,
      // which acts there, or by the program.
      if (LOWORD(wparam) == WA_INACTIVE) {
        if (reinterpret_cast<::HWND>(lparam) != nullptr) ActiveBeforePopup = nullptr;
        EndPopup();
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void RegisterHelpClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpfnWndProc = TopicProcedure;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = TopicClass;
  RegisterClassExW(&wc);
  wc.lpfnWndProc = PopupProcedure;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1);
  wc.style = CS_SAVEBITS | CS_DROPSHADOW;
  wc.lpszClassName = PopupClass;
  RegisterClassExW(&wc);
}

}  // namespace

void ShowHelpTopic(::HWND owner, const std::string& title, const std::string& text) {
  RegisterHelpClasses();
  std::wstring caption = Widen(title + " - Lumivert Help");
  if (Topic == nullptr) {
    Topic = CreateWindowExW(0, TopicClass, caption.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            Scaled(TopicWidthAt96), Scaled(TopicHeightAt96), nullptr, nullptr, Instance(), nullptr);
    if (Topic == nullptr) return;
    // The icons of the window the help is for (the program's).
    for (int kind : {ICON_BIG, ICON_SMALL}) {
      auto icon = GetClassLongPtrW(owner, kind == ICON_BIG ? GCLP_HICON : GCLP_HICONSM);
      if (owner != nullptr && icon != 0) SendMessageW(Topic, WM_SETICON, kind, icon);
    }
    TopicText = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 8,
                                8, 100, 100, Topic, nullptr, Instance(), nullptr);
    SendMessageW(TopicText, WM_SETFONT, reinterpret_cast<WPARAM>(MessageFont()), FALSE);
    ::RECT client;
    ::GetClientRect(Topic, &client);
    int m = Scaled(TopicMarginAt96);
    ::MoveWindow(TopicText, m, m, client.right - 2 * m, client.bottom - 2 * m, FALSE);
  }
  SetWindowTextW(Topic, caption.c_str());
  SetWindowTextW(TopicText, WithCarriageReturns(text).c_str());
  ::ShowWindow(Topic, IsIconic(Topic) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(Topic);
}

void ShowHelpPopup(const std::string& text, ui::POINT at) {
  RegisterHelpClasses();
  ::HWND active = ::GetForegroundWindow();
  EndPopup();
  PopupText = Widen(text);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MessageFont());
  const int PopupMargin = Scaled(PopupMarginAt96);
  at = ui::POINT{Scaled(at.x), Scaled(at.y)};
  ::RECT r{0, 0, Scaled(PopupTextWidthAt96), 0};
  DrawTextW(dc, PopupText.c_str(), static_cast<int>(PopupText.size()), &r, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int width = std::max<int>(r.right + 2 * PopupMargin, Scaled(120)) + 2;
  int height = r.bottom + 2 * PopupMargin + 2;
  // Below the pointer, inside the screen's work area.
  ::RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int x = std::max<int>(work.left, std::min<int>(at.x, work.right - width));
  int y = at.y + Scaled(12);
  if (y + height > work.bottom) y = std::max<int>(work.top, at.y - Scaled(12) - height);
  Popup = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, PopupClass, L"Lumivert Help", WS_POPUP | WS_BORDER, x, y,
                          width, height, nullptr, nullptr, Instance(), nullptr);
  if (Popup == nullptr) return;
  ActiveBeforePopup = active;
  ::ShowWindow(Popup, SW_SHOW);
  ::SetForegroundWindow(Popup);
  ::SetFocus(Popup);
}

void CloseHelpViewer() {
  EndPopup();
  if (Topic != nullptr) ::DestroyWindow(Topic);
}

void CloseHelpPopup() { EndPopup(); }

}  // namespace ui::win32

// /c: the settings window. The settings picture with its web-link rectangle
// (a click there opens the record's address), the three message lines, the
// "no settings" text, and OK.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "os/bytes.h"
#include "os/wide.h"
#include "core/records/records.h"
#include "programs/common/win32.h"
#include "programs/screensaver/windows/frame.h"
#include "programs/screensaver/windows/saver.h"

namespace {

// Sizes at 96 dots per inch; the window scales them, and the picture with
// its link, to the screen's (the program's manifest says it draws itself so).
constexpr int MarginAt96 = 12;
constexpr int LineHeightAt96 = 18;
constexpr int ButtonWidthAt96 = 88;
constexpr int ButtonHeightAt96 = 26;
constexpr int OkId = IDOK;

int Margin = MarginAt96;
int LineHeight = LineHeightAt96;

Picture Shown;
RECT PictureArea;
RECT LinkArea;  // in window coordinates; empty when there is no link
std::wstring LinkAddress;
std::vector<std::wstring> Lines;
HFONT Font;  // the system's message font, kept for the program's life
HWND OkButton;
int ClientWidth, ClientHeight;

// Only an address with a scheme ("http://...") is opened, so a record can
// never make the click start a program by its path.
bool WebAddress(const std::wstring& url) {
  size_t colon = url.find(L"://");
  if (colon == std::wstring::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    wchar_t c = url[i];
    bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    if (!letter && !(i > 0 && ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.'))) return false;
  }
  return !SameText(url.substr(0, colon), L"file");
}

bool InLink(int x, int y) {
  POINT p = {x, y};
  return !IsRectEmpty(&LinkArea) && PtInRect(&LinkArea, p);
}

// The picture, the lines under it and OK; a click on the link opens it.
class SettingsMode : public FrameMode {
  bool Start(Frame& frame) override;
  bool Message(Frame& frame, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  void Paint(Frame&, HDC dc, const RECT& client) override;
};

void SettingsMode::Paint(Frame&, HDC dc, const RECT& client) {
  if (Shown.Info != nullptr) DrawPicture(dc, Shown, PictureArea);
  HGDIOBJ old = SelectObject(dc, Font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  int y = PictureArea.bottom + Margin;
  for (const std::wstring& line : Lines) {
    RECT r = {Margin, y, client.right - Margin, y + LineHeight};
    DrawTextW(dc, line.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    y += LineHeight;
  }
  SelectObject(dc, old);
}

bool SettingsMode::Message(Frame& frame, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  HWND window = frame.Window();
  switch (message) {
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(window, &p);
      if (LOWORD(lparam) != HTCLIENT || !InLink(p.x, p.y)) return false;
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      *result = TRUE;
      return true;
    }
    case WM_LBUTTONUP:
      if (InLink(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)))) {
        ShellExecuteW(window, L"open", LinkAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      }
      return true;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) frame.End();
      return true;
    default:
      return false;
  }
}

bool SettingsMode::Start(Frame& frame) {
  const int ButtonWidth = ScaleForDpi(ButtonWidthAt96), ButtonHeight = ScaleForDpi(ButtonHeightAt96);
  OkButton = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                             ClientWidth - Margin - ButtonWidth, ClientHeight - Margin - ButtonHeight, ButtonWidth,
                             ButtonHeight, frame.Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(OkId)),
                             frame.Instance(), nullptr);
  SendMessageW(OkButton, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
  SetFocus(OkButton);
  return true;
}

}  // namespace

int RunSettings(const SaverContext& context, HWND owner) {
  const uint8_t* r = context.Record;
  std::string picture = LibraryLine(context, "kvst_settings_window", "picture");
  LoadPicture(Widen(picture), &Shown);
  static_assert(SaverMessage2Width == SaverMessage1Width && SaverMessage3Width == SaverMessage1Width &&
                SaverTextAWidth == SaverMessage1Width);
  for (int field : {SaverMessage1, SaverMessage2, SaverMessage3, SaverTextA}) {
    std::wstring line = RecordWide(r, field, SaverMessage1Width);
    if (!line.empty()) Lines.push_back(line);
  }
  Font = MessageFont();
  Margin = ScaleForDpi(MarginAt96);
  LineHeight = ScaleForDpi(LineHeightAt96);
  const int ButtonHeight = ScaleForDpi(ButtonHeightAt96);

  int width = ScaleForDpi(Shown.Info != nullptr ? Shown.Width : 320);
  int height = Shown.Info != nullptr ? ScaleForDpi(Shown.Height) : 0;
  PictureArea = {Margin, Margin, Margin + width, Margin + height};
  SetRectEmpty(&LinkArea);
  int32_t x = LoadI32(r + SaverLinkX);
  LinkAddress = RecordWide(r, SaverLinkUrl, SaverLinkUrlWidth);
  if (x != -1 && Shown.Info != nullptr && WebAddress(LinkAddress)) {
    int32_t y = LoadI32(r + SaverLinkY);
    int32_t w = LoadI32(r + SaverLinkWidth);
    int32_t h = LoadI32(r + SaverLinkHeight);
    if (w > 0 && h > 0) {
      // The record's rectangle is in the picture's pixels.
      RECT link = {Margin + ScaleForDpi(x), Margin + ScaleForDpi(y), Margin + ScaleForDpi(x + w),
                   Margin + ScaleForDpi(y + h)};
      IntersectRect(&LinkArea, &link, &PictureArea);
    }
  }
  int client_width = width + 2 * Margin;
  if (client_width < ScaleForDpi(320)) client_width = ScaleForDpi(320);
  int text_bottom = PictureArea.bottom + Margin + LineHeight * static_cast<int>(Lines.size());
  int client_height = text_bottom + Margin + ButtonHeight + Margin;

  ClientWidth = client_width;
  ClientHeight = client_height;

  FrameRequest request;
  request.Target = FrameTarget::Owned;
  request.Host = owner;
  request.Class = L"LumivertSettings";
  request.Title = context.Name.empty() ? std::wstring(L"Screensaver") : context.Name;
  request.Cursor = LoadCursorW(nullptr, IDC_ARROW);
  request.Background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  request.Icon = LoadIconW(context.Instance, MAKEINTRESOURCEW(1));
  if (request.Icon == nullptr) request.Icon = LoadIconW(nullptr, IDI_APPLICATION);
  request.ClientWidth = client_width;
  request.ClientHeight = client_height;
  SettingsMode mode;
  Frame frame;
  return frame.Run(context.Instance, request, mode);
}

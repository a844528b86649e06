// window-report TITLE: what the system knows of the visible top-level window
// with that title, for the wine tests: one line for the window, then one
// line for each of its controls in Z order (which is the tab order), as
// JSON objects. Exit status 0, or 1 when no such window is shown.
//
// window-report --desktop: exit status 0 when a window can be made, that
// is when wine's desktop (its explorer process) is up; wine gives a
// program that starts it ten seconds and then makes no windows for it.
//
//   {"window": "...", "class": "#32770", "rect": [l, t, r, b], "client": [w, h],
//    "style": n, "exstyle": n, "focus": id, "active": true, "enabled": true,
//    "template": id}
//   {"id": n, "class": "Button", "rect": [l, t, r, b], "text": "...",
//    "style": n, "visible": true, "enabled": true, "checked": 0}
//
// Control rectangles are client coordinates of the window; the template is
// the id Lumivert made a dialog from (its window property
// "LumivertTemplate"), 0 for other windows. "overflow" is how far the
// control's text runs past the room the system draws it in, across and
// down, in pixels, measured with the font the control is drawn with (0, 0
// for controls without a text of their own: pictures, a lone mnemonic).
// "font" names that font and its height.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::wstring Wanted;
HWND Found;

BOOL CALLBACK Match(HWND window, LPARAM) {
  wchar_t title[512];
  GetWindowTextW(window, title, 512);
  if (IsWindowVisible(window) && Wanted == title) {
    Found = window;
    return FALSE;
  }
  return TRUE;
}

std::string Json(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), n, nullptr, nullptr);
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The text as the window itself gives it (an edit keeps its own).
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR n = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &n);
  text[1023] = L'\0';
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256];
  GetClassNameW(window, name, 256);
  return name;
}

// The dialog font the templates name, as the system makes it from a
// template (face and point size at the screen's pixels per inch); another
// process's font handle cannot be read here.
std::wstring TemplateFace = L"MS Sans Serif";
int TemplatePoints = 8;

HFONT FontOf(HWND control, HWND dialog, std::wstring* name) {
  LOGFONTW logical = {};
  for (HWND w : {control, dialog}) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
    if (font != nullptr && GetObjectW(font, sizeof logical, &logical) != 0) {
      *name = std::wstring(logical.lfFaceName) + L" " + std::to_wstring(logical.lfHeight);
      return CreateFontIndirectW(&logical);
    }
  }
  HDC screen = GetDC(nullptr);
  logical.lfHeight = -MulDiv(TemplatePoints, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  logical.lfWeight = FW_NORMAL;
  logical.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(logical.lfFaceName, TemplateFace.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&logical);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  *name = std::wstring(face) + L" " + std::to_wstring(metrics.tmHeight) + L"px";
  return font;
}

// The text's extent with the font, '&' taken as the mnemonic's mark.
SIZE Extent(HDC dc, const std::wstring& text, UINT format, int width) {
  RECT r = {0, 0, width, 0};
  DrawTextW(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// How far the control's text runs past the room the system gives it.
SIZE Overflow(HWND c, HWND dialog, std::wstring* font_name) {
  SIZE none = {0, 0};
  std::wstring text = TextOf(c);
  std::wstring cls = ClassOf(c);
  LONG style = GetWindowLongW(c, GWL_STYLE);
  // A mnemonic only ("&o", or "&" for none): the label is painted beside it.
  if (text.empty() || (text.size() <= 2 && text[0] == L'&')) return none;
  RECT client;
  GetClientRect(c, &client);
  int room_w = client.right, room_h = client.bottom;
  UINT format = DT_SINGLELINE;
  if (lstrcmpiW(cls.c_str(), L"Button") == 0) {
    if (style & (BS_BITMAP | BS_ICON)) return none;
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        // Inside the frame's edges and the focus rectangle.
        room_w -= 2 * (GetSystemMetrics(SM_CXEDGE) + 1);
        room_h -= 2 * (GetSystemMetrics(SM_CYEDGE) + 1);
        break;
      default:
        // Beside the box and its gap.
        room_w -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
        break;
    }
  } else if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
    if ((style & SS_TYPEMASK) == SS_BITMAP || (style & SS_TYPEMASK) == SS_ICON) return none;
    format = DT_WORDBREAK;  // a left or centred text wraps at its words
  } else if (lstrcmpiW(cls.c_str(), L"Edit") == 0) {
    DWORD margins = static_cast<DWORD>(SendMessageW(c, EM_GETMARGINS, 0, 0));
    room_w -= LOWORD(margins) + HIWORD(margins);
    format = DT_SINGLELINE | DT_NOPREFIX;
  } else {
    return none;
  }
  HFONT font = FontOf(c, dialog, font_name);
  HDC dc = GetDC(c);
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  // A wrapping text's rectangle grows down, and across for a word longer
  // than the room.
  SIZE needed = Extent(dc, text, format, room_w);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(c, dc);
  if (font != nullptr) DeleteObject(font);
  return SIZE{std::max<LONG>(0, needed.cx - room_w), std::max<LONG>(0, needed.cy - room_h)};
}

}  // namespace

extern "C" int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window-report TITLE\n");
    return 2;
  }
  Wanted = argv[1];
  if (Wanted == L"--desktop") {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) return 1;
    DestroyWindow(probe);
    return 0;
  }
  EnumWindows(Match, 0);
  if (Found == nullptr) return 1;
  RECT r;
  GetWindowRect(Found, &r);
  RECT client;
  GetClientRect(Found, &client);
  HWND focus = nullptr;
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(Found, nullptr), &gui)) focus = gui.hwndFocus;
  std::printf("{\"window\": %s, \"class\": %s, \"rect\": [%ld, %ld, %ld, %ld], \"client\": [%ld, %ld], "
              "\"style\": %lu, \"exstyle\": %lu, \"focus\": %d, \"active\": %s, \"enabled\": %s, \"template\": %d}\n",
              Json(TextOf(Found)).c_str(), Json(ClassOf(Found)).c_str(), r.left, r.top, r.right, r.bottom,
              client.right, client.bottom, static_cast<unsigned long>(GetWindowLongW(Found, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongW(Found, GWL_EXSTYLE)),
              focus != nullptr && GetParent(focus) == Found ? GetDlgCtrlID(focus) : 0,
              gui.hwndActive == Found ? "true" : "false", IsWindowEnabled(Found) ? "true" : "false",
              static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(Found, L"LumivertTemplate"))));
  for (HWND c = GetWindow(Found, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT cr;
    GetWindowRect(c, &cr);
    MapWindowPoints(nullptr, Found, reinterpret_cast<POINT*>(&cr), 2);
    std::wstring font = L"";
    SIZE overflow = Overflow(c, Found, &font);
    std::printf("{\"id\": %d, \"class\": %s, \"rect\": [%ld, %ld, %ld, %ld], \"text\": %s, \"style\": %lu, "
                "\"visible\": %s, \"enabled\": %s, \"checked\": %d, \"overflow\": [%ld, %ld], \"font\": %s}\n",
                static_cast<short>(GetDlgCtrlID(c)), Json(ClassOf(c)).c_str(), cr.left, cr.top, cr.right, cr.bottom,
                Json(TextOf(c)).c_str(), static_cast<unsigned long>(GetWindowLongW(c, GWL_STYLE)),
                IsWindowVisible(c) ? "true" : "false", IsWindowEnabled(c) ? "true" : "false",
                static_cast<int>(SendMessageW(c, BM_GETCHECK, 0, 0)), overflow.cx, overflow.cy, Json(font).c_str());
  }
  return 0;
}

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
// "LumivertTemplate"), 0 for other windows.
#include <windows.h>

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
    std::printf("{\"id\": %d, \"class\": %s, \"rect\": [%ld, %ld, %ld, %ld], \"text\": %s, \"style\": %lu, "
                "\"visible\": %s, \"enabled\": %s, \"checked\": %d}\n",
                static_cast<short>(GetDlgCtrlID(c)), Json(ClassOf(c)).c_str(), cr.left, cr.top, cr.right, cr.bottom,
                Json(TextOf(c)).c_str(), static_cast<unsigned long>(GetWindowLongW(c, GWL_STYLE)),
                IsWindowVisible(c) ? "true" : "false", IsWindowEnabled(c) ? "true" : "false",
                static_cast<int>(SendMessageW(c, BM_GETCHECK, 0, 0)));
  }
  return 0;
}

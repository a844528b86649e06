/* A stand-in for a Director projector, built as a Windows program: a window
 * that covers the whole screen in one colour, as a movie's stage does.
 *
 * Beside it, a file of the same name ending in ".ini" may say, in section
 * [movie], Colour=RRGGBB (hex; default 00C800), Seconds=N (the movie ends
 * after N seconds; default 0, never) and Log=1 (every start appends a line
 * to the file of the same name ending in ".log", so a test can count the
 * starts). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static COLORREF Colour = RGB(0x00, 0xC8, 0x00);

static LRESULT CALLBACK StageProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      HBRUSH brush = CreateSolidBrush(Colour);
      RECT all;
      GetClientRect(window, &all);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

/* This program's path with its extension replaced. */
static void Beside(const char* extension, char* out, DWORD size) {
  DWORD n = GetModuleFileNameA(NULL, out, size);
  if (n == 0 || n >= size) {
    out[0] = '\0';
    return;
  }
  char* dot = strrchr(out, '.');
  if (dot != NULL && (size_t)(dot - out) + strlen(extension) + 1 <= size) strcpy(dot, extension);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)previous, (void)command_line, (void)show;
  char ini[MAX_PATH], log[MAX_PATH], text[32];
  Beside(".ini", ini, sizeof ini);
  Beside(".log", log, sizeof log);
  GetPrivateProfileStringA("movie", "Colour", "00C800", text, sizeof text, ini);
  unsigned long rgb = strtoul(text, NULL, 16);
  Colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  UINT seconds = GetPrivateProfileIntA("movie", "Seconds", 0, ini);
  if (GetPrivateProfileIntA("movie", "Log", 0, ini) != 0) {
    FILE* f = fopen(log, "a");
    if (f != NULL) {
      fprintf(f, "started\n");
      fclose(f);
    }
  }

  WNDCLASSA stage = {0};
  stage.lpfnWndProc = StageProcedure;
  stage.hInstance = instance;
  stage.hCursor = LoadCursor(NULL, IDC_ARROW);
  stage.lpszClassName = "ImlWinCls";
  RegisterClassA(&stage);
  HWND window = CreateWindowExA(0, "ImlWinCls", "Stand-in movie", WS_POPUP | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL, NULL, instance,
                                NULL);
  if (window == NULL) return 1;
  if (seconds > 0) SetTimer(window, 1, seconds * 1000, NULL);
  MSG message;
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

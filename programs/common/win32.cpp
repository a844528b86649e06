/*
 * Gives Windows programs their common ground: reading the settings embedded in the executable,
 * finding their own file and arguments, showing bitmaps and starting processes. ReadOwnRecord
 * unpacks the settings into a plain buffer, from which RecordWide then takes single text fields.
 * LoadPicture checks a bitmap and leaves pointers into its bytes, which DrawPicture hands to GDI.
 * MessageFont and ScreenDpi keep their first answer in function statics, so later changes to the
 * system settings go unnoticed.
 */
#include "programs/common/win32.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "core/glue/inject.h"
#include "os/bytes.h"
#include "os/wide.h"
#include "core/records/records.h"

int ReadOwnRecord(const volatile unsigned char* area, size_t area_size, int length, uint8_t* record) {
  std::vector<uint8_t> tagged(RecordHeaderSize + static_cast<size_t>(length), 0);
  size_t n = area_size < tagged.size() ? area_size : tagged.size();
  // The volatile reads make the compiler fetch the bytes from the image instead of assuming the
  // initial value it compiled in. A short area leaves zeros behind it.
  for (size_t i = 0; i < n; ++i) tagged[i] = area[i];
  if (LoadU32(tagged.data()) == InjectionMarkerFirst) return 0;
  // The stored length is compared before unpacking, and record is written only when both checks
  // pass.
  if (LoadI32(tagged.data() + 4) != length || !UnpackRecord(tagged.data())) return -1;
  std::memcpy(record, tagged.data() + RecordHeaderSize, static_cast<size_t>(length));
  return 1;
}

std::wstring RecordWide(const uint8_t* record, int offset, int width) {
  return Widen(RecordText(record + offset, width));
}

std::wstring OwnFile() {
  std::wstring path(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A return equal to the buffer size means the path was cut off, so it becomes empty, as on
  // failure; OwnFolder then answers ".".
  path.resize(n < path.size() ? n : 0);
  return path;
}

std::wstring OwnFolder() {
  std::wstring path = OwnFile();
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring(L".") : path.substr(0, cut);
}

std::vector<std::wstring> CommandArguments() {
  std::vector<std::wstring> out;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return out;
  for (int i = 1; i < count; ++i) out.emplace_back(words[i]);
  // The array and its strings are one allocation, freed once after the words were copied.
  LocalFree(words);
  return out;
}

bool SameText(const std::wstring& a, const wchar_t* b) {
  size_t n = wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x + 32);
    if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool LoadPicture(const std::wstring& path, Picture* picture) {
  *picture = Picture();
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // 54 is the 14-byte file header plus the smallest accepted info header of 40, so the fixed
  // offsets read below stay inside the buffer.
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 54 && size.QuadPart < (64 << 20);
  if (ok) {
    picture->Bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(f, picture->Bytes.data(), static_cast<DWORD>(picture->Bytes.size()), &got, nullptr) &&
         got == picture->Bytes.size();
  }
  CloseHandle(f);
  if (!ok) return false;
  const uint8_t* b = picture->Bytes.data();
  size_t total = picture->Bytes.size();
  if (b[0] != 'B' || b[1] != 'M') return false;
  uint32_t bits_at = LoadU32(b + 10);
  uint32_t header = LoadU32(b + 14);
  if (header < 40 || 14 + static_cast<uint64_t>(header) > total) return false;
  int32_t width = LoadI32(b + 18);
  int32_t height = LoadI32(b + 22);
  uint16_t depth = LoadU16(b + 28);
  uint32_t compression = LoadU32(b + 30);
  uint32_t colours = LoadU32(b + 46);
  if (width <= 0 || width > 16384 || height == 0 || height > 16384 || height < -16384) return false;
  if (compression != BI_RGB || (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)) return false;
  // A colour count of 0 or one too large for the depth means a full table: 8 bits gives 256 * 4 =
  // 1024 bytes.
  uint64_t palette = depth <= 8 ? (colours != 0 && colours <= (1u << depth) ? colours : (1u << depth)) * 4ull : 0;
  if (14 + static_cast<uint64_t>(header) + palette > total) return false;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
  // bytes.
  uint64_t row = ((static_cast<uint64_t>(width) * depth + 31) / 32) * 4;
  uint64_t rows = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
  // Testing bits_at first keeps the subtraction from wrapping below zero.
  if (bits_at > total || row * rows > total - bits_at) return false;
  // Info and Bits point into Bytes, so resizing Bytes or copying the Picture and dropping the
  // original leaves them dangling.
  picture->Info = reinterpret_cast<const BITMAPINFO*>(b + 14);
  picture->Bits = b + bits_at;
  picture->Width = width;
  picture->Height = static_cast<int>(rows);
  return true;
}

void DrawPicture(HDC dc, const Picture& picture, const RECT& into) {
  if (picture.Info == nullptr) return;
  SetStretchBltMode(dc, HALFTONE);
  // HALFTONE stretching needs the brush origin set again afterwards, or the brush pattern is
  // misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, into.left, into.top, into.right - into.left, into.bottom - into.top, 0, 0, picture.Width,
                picture.Height, picture.Bits, picture.Info, DIB_RGB_COLORS, SRCCOPY);
}

HFONT MessageFont() {
  static HFONT font;
  if (font == nullptr) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    font = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  // Callers share this handle and must not delete it.
  return font;
}

void TellStdErr(const std::string& text) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  std::string line = text + "\r\n";
  DWORD put = 0;
  WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
}

HANDLE StartProcess(const std::wstring& program, const std::wstring& command_line, const std::wstring& folder,
                    DWORD flags, HANDLE* thread) {
  STARTUPINFOW si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  std::memset(&pi, 0, sizeof pi);
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::wstring line = command_line;
  if (!CreateProcessW(program.empty() ? nullptr : program.c_str(), line.data(), nullptr, nullptr, FALSE, flags,
                      nullptr, folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    return nullptr;
  }
  // A caller that passes thread must close that handle too; it is left unset on failure.
  if (thread != nullptr) {
    *thread = pi.hThread;
  } else {
    CloseHandle(pi.hThread);
  }
  return pi.hProcess;
}

int ScreenDpi() {
  static int dpi;
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    if (dpi <= 0) dpi = 96;
  }
  return dpi;
}

// MulDiv rounds to the nearest: 10 pixels at 120 dpi are 12.5, giving 13.
int ScaleForDpi(int pixels_at_96) { return MulDiv(pixels_at_96, ScreenDpi(), 96); }

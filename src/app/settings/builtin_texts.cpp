#include "app/settings/builtin_texts.h"

#include <array>
#include <cstring>

#include "core/glue/format.h"
#include "core/glue/inject.h"
#include "core/glue/scramble.h"

#ifndef LUMIVERT_HOME_PAGE
#define LUMIVERT_HOME_PAGE "http://www.example.com/lumivert/"
#endif

const char* const HomePageUrl = LUMIVERT_HOME_PAGE;
static_assert(sizeof(LUMIVERT_HOME_PAGE) <= 128, "the home page holds at most 127 characters");

namespace {

struct Field {
  int Offset;
  int Width;
  const char* Text;
};

// The texts a user of the product reads: what the installer asks and says,
// and what the screensaver's settings window shows by default.
constexpr Field Fields[] = {
    {0, 48, "Lumivert V4.01"},
    {48, 48, "This screensaver was made with Lumivert."},
    {96, 48, "Click the picture to visit our home page."},
    {144, 64, "Do you want to install this screensaver?"},
    {208, 64, "The screensaver is installed."},
    {272, 64, "The screensaver could not be installed."},
    {336, 64, "Unpacking the screensaver, please wait..."},
    {400, 48, "This screensaver has no settings to change."},
    {448, 40, "Lumivert screensaver"},
};

constexpr int Length(const char* s) {
  int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

constexpr std::array<uint8_t, 8 + DefaultTextsLength> MakeRecord() {
  std::array<uint8_t, 8 + DefaultTextsLength> r{};
  r[0] = 0x33, r[1] = 0x55, r[2] = 0x33, r[3] = 0x47;  // RecordTag, "3U3G"
  r[4] = DefaultTextsLength & 0xFF;
  r[5] = DefaultTextsLength >> 8;
  for (const Field& f : Fields) {
    for (int i = 0; i < Length(f.Text) && i < f.Width - 1; ++i) r[8 + f.Offset + i] = static_cast<uint8_t>(f.Text[i]);
  }
  Pc1State state;
  Pc1Start(state, DefaultKey);
  for (int i = 0; i < DefaultTextsLength; ++i) r[8 + i] = Pc1Byte(state, r[8 + i], 1);
  return r;
}

constexpr std::array<uint8_t, 8 + DefaultTextsLength> Packed = MakeRecord();

static_assert(Length("Lumivert V4.01") == 14, "the version line that the load rule upgrades");
constexpr bool FieldsFit() {
  for (const Field& f : Fields) {
    if (Length(f.Text) >= f.Width) return false;
  }
  return true;
}
static_assert(FieldsFit(), "every built-in text leaves room for its terminator");

const char* At(int offset) { return reinterpret_cast<const char*>(DefaultTextsRecord.data() + 8 + offset); }

}  // namespace

// Scrambled in the program's data; start-up unpacks it.
constinit std::array<uint8_t, 8 + DefaultTextsLength> DefaultTextsRecord = MakeRecord();

void ResetDefaultTexts() { DefaultTextsRecord = Packed; }

const char* BuiltInSaverMsg(int index) { return index >= 0 && index < 3 ? At(48 * index) : ""; }

const char* BuiltInMessage(int slot) {
  switch (slot) {
    case 0: return At(144);
    case 1: return At(208);
    case 2: return At(272);
    case 4: return At(336);
    default: return "";
  }
}

const char* BuiltInSaverTextA() { return At(400); }
const char* BuiltInSaverTextB() { return At(448); }

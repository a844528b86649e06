// The settings window: the settings picture (SETTING.bmp) with the record's
// web-link rectangle on it, which opens the record's address with xdg-open
// when clicked; under it the three message lines and the saver's "no
// settings" text; and a Close button.
#pragma once

#include <cstdint>
#include <string>

// Until the user closes the window or a signal ends the saver; the exit status.
int ShowSettings(const uint8_t* record, const std::string& folder, unsigned long parent, const std::string& display);

// The settings window's content as text, for a saver without a display.
std::string SettingsText(const uint8_t* record, const std::string& folder);

// Where a click on the picture opens the link: the rectangle as the record
// holds it (X -1 = no link; a rectangle of no area is none either).
struct LinkArea {
  bool Present = false;
  int X = 0, Y = 0, Width = 0, Height = 0;
  std::string Url;
};
LinkArea RecordLink(const uint8_t* record);

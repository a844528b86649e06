// Dialog templates, kept as data in resources/dialogs.txt:
//
//   dialog ID "Caption" X Y WIDTH HEIGHT          size in dialog units
//     style popup caption sysmenu modalframe visible contexthelp above
//     font POINTS "Face"
//     message "What the dialog says"               message dialogs: for the console
//     KIND ID "Text" X Y WIDTH HEIGHT [styles]     one line per control
//     picture ID RESOURCE X Y [styles]             bitmaps take their own size
//     icon ID RESOURCE X Y
//   end
//
// The style "above" keeps the dialog above the program's other windows while
// it is open.
//
// KIND: pushbutton, defpushbutton, checkbox (automatic), radio (automatic),
// edit, ltext, ctext, progress. Control styles: disabled, group, tabstop,
// notabstop, readonly, hidden, autohscroll, bitmap. Lines starting with '#'
// are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui::detail {

struct ControlTemplate {
  std::string Kind;
  int Id = -1;
  std::string Text;
  int Resource = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
};

struct DialogTemplate {
  int Id = 0;
  std::string Caption;
  int X = 0, Y = 0, Width = 0, Height = 0;
  uint32_t Style = 0;
  bool StaysAbove = false;  // style "above"
  int FontPoints = 8;
  std::string FontFace = "MS Sans Serif";
  std::string Message;
  std::vector<ControlTemplate> Controls;
};

// Parses template text; on a mistake returns false with the line in error.
bool ParseTemplates(const char* text, std::vector<DialogTemplate>* out, std::string* error);

// The program's templates (parsed once from the built-in resource text).
const DialogTemplate* FindTemplate(int id);

// Adds templates (tests); later ones of the same id win.
bool AddTemplates(const char* text, std::string* error);

}  // namespace ui::detail

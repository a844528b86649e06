// Every text of every dialog template fits its control as the FLTK backend
// draws it, measured with the face and size that draw it, so that no label
// is clipped. Needs an X display (ctest gives it one of its own).
#include <gtest/gtest.h>

#include <FL/fl_draw.H>

#include <cctype>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "core/picture/bitmap.h"
#include "ui/fltk/fltk.h"
#include "ui/model.h"
#include "ui/resources.h"
#include "ui/templates.h"

using namespace ui;
using namespace ui::detail;

namespace {

std::vector<std::string> Clipped;

INT_PTR MeasureTexts(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
    TextOverflow overflow = MeasureTextOverflow(child);
    if (overflow.Across == 0 && overflow.Down == 0) continue;
    char text[256];
    GetWindowText(child, text, sizeof text);
    Clipped.push_back("template " + std::to_string(DialogTemplateId(dialog)) + ", control " +
                      std::to_string(GetDlgCtrlID(child)) + " \"" + text + "\": " +
                      std::to_string(overflow.Across) + " px too wide, " + std::to_string(overflow.Down) +
                      " px too high");
  }
  EndDialog(dialog, 0);
  return 0;
}

// The measure itself: a text too long for its control is found for each
// kind of control that shows one, and a short one passes.
TEST(TextFit, TooLongTextsAreFound) {
  ASSERT_TRUE(FltkDisplayAvailable()) << "needs an X display";
  UseBackend(StartFltkBackend());
  std::string error;
  ASSERT_TRUE(AddTemplates("dialog 9901 \"Fixture\" 0 0 200 100\n"
                           "  style popup caption\n"
                           "  ltext 11 \"Far too long for it\" 0 0 30 9\n"
                           "  ctext 12 \"Far too long for it\" 0 10 30 9\n"
                           "  pushbutton 13 \"Far too long for it\" 0 20 30 14\n"
                           "  checkbox 14 \"Far too long for it\" 0 40 30 10\n"
                           "  radio 15 \"Far too long for it\" 0 50 30 10\n"
                           "  ltext 16 \"Too high\" 0 60 100 4\n"
                           "  ltext 17 \"&Fits\" 0 70 100 9\n"
                           "  edit 18 \"An edit scrolls its text\" 0 80 20 12\n"
                           "end\n",
                           &error))
      << error;
  Clipped.clear();
  DialogBoxParam(nullptr, 9901, 0, MeasureTexts, 0);
  std::string report;
  for (const std::string& line : Clipped) report += "\n  " + line;
  ASSERT_EQ(Clipped.size(), 6u) << report;
  for (int id = 11; id <= 16; ++id) {
    EXPECT_NE(report.find("control " + std::to_string(id) + " "), std::string::npos) << id << report;
  }
}

TEST(TextFit, EveryTemplateTextFitsItsControl) {
  ASSERT_TRUE(FltkDisplayAvailable()) << "needs an X display";
  UseBackend(StartFltkBackend());
  std::vector<DialogTemplate> templates;
  std::string error;
  ASSERT_TRUE(ParseTemplates(DialogTemplateText(), &templates, &error)) << error;
  ASSERT_FALSE(templates.empty());
  Clipped.clear();
  for (const DialogTemplate& t : templates) {
    EXPECT_EQ(DialogBoxParam(nullptr, t.Id, 0, MeasureTexts, 0), 0) << "template " << t.Id;
  }
  std::string report;
  for (const std::string& line : Clipped) report += "\n  " + line;
  EXPECT_TRUE(Clipped.empty()) << Clipped.size() << " texts do not fit:" << report;
}

// The bitmap skin paints the labels of its check boxes in pictures, and the
// picture underlines a letter: the one the box answers to (its window text
// "&" + letter), as a label of the plain skin underlines its mnemonic. Each
// row: the picture, where the label's line starts in it (x, baseline), the
// label and the letter.
TEST(PaintedLabels, UnderlineTheLetterTheBoxAnswersTo) {
  ASSERT_TRUE(FltkDisplayAvailable()) << "needs an X display";
  UseBackend(StartFltkBackend());
  struct Label {
    int Picture;
    int X, Baseline;
    const char* Text;
    char Letter;
  } labels[] = {
      {5071, 0, 11, "Compress install program", 'o'},
      {5071, 0, 28, "Create interactive screensaver", 'r'},
      {5072, 0, 11, "Installer for Windows", 'w'},
      {5051, 0, 10, "Web Link on picture:", 'w'},
      {5090, 22, 111, "Test installer after creation", 't'},
  };
  fl_font(FL_HELVETICA, 11);  // the face the pictures are drawn in, at their size
  for (const Label& l : labels) {
    HANDLE handle = LoadImage(nullptr, l.Picture, IMAGE_BITMAP, 0, 0, 0);
    const Image* image = FindImage(handle);
    ASSERT_NE(image, nullptr) << l.Picture;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(DecodeBmp(image->Data, image->Size, &w, &h, &rgb)) << l.Picture;
    std::string text = l.Text;
    size_t at = 0;
    while (at < text.size() && std::tolower(static_cast<unsigned char>(text[at])) != l.Letter) ++at;
    ASSERT_LT(at, text.size()) << l.Text;
    int left = l.X + static_cast<int>(fl_width(l.Text, static_cast<int>(at)));
    int right = l.X + static_cast<int>(fl_width(l.Text, static_cast<int>(at + 1)));
    // The underline's row is two below the baseline: dark where the letter is.
    int row = l.Baseline + 2;
    ASSERT_LT(row, h) << l.Picture;
    int inked = 0;
    for (int x = left; x < right && x < w; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(row) * w + x) * 3];
      if (p[0] + p[1] + p[2] < 3 * 128) ++inked;
    }
    EXPECT_GE(inked, 2) << "picture " << l.Picture << " \"" << l.Text << "\": nothing underlined under '"
                        << text[at] << "' (x " << left << " to " << right << ", row " << row << ")";
  }
}

}  // namespace

// Every text of every dialog template fits its control as the FLTK backend
// draws it, measured with the face and size that draw it, so that no label
// is clipped. Needs an X display (ctest gives it one of its own).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/fltk.h"
#include "platform/ui/model.h"
#include "platform/ui/resources.h"
#include "platform/ui/templates.h"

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

}  // namespace

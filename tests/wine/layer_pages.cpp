// layer-pages PROGRAM: where the user-interface layer puts the wizard's
// windows, for the wine test that compares them with the same windows on
// Win32. Runs Lumivert with the headless backend (as the NT family, whose
// message dialogs Windows shows) on the settings file that XDG_CONFIG_HOME
// names, PROGRAM (the packed lumivert) as its own file, and walks the pages
// as the wine test does: the welcome page and its About box, the projector
// page and its two editors, the installer page and its messages editor, the
// action page and the ready page, where it cancels. Prints one JSON object a
// window, in the order they open:
//
//   {"template": 101, "title": "...", "rect": [l, t, r, b],
//    "controls": [[id, "class", l, t, r, b], ...]}
//
// Control rectangles are client coordinates; controls are in creation order.
#include <cstdio>
#include <string>

#include "app/start/app.h"
#include "app/shell/ids.h"
#include "os/file.h"
#include "ui/headless/headless.h"

namespace {

namespace hl = ui::headless;

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void Dump() {
  hl::DialogState d = hl::ActiveDialog();
  std::printf("{\"template\": %d, \"title\": %s, \"rect\": [%d, %d, %d, %d], \"controls\": [", d.TemplateId,
              Json(d.Title).c_str(), d.Rect.left, d.Rect.top, d.Rect.right, d.Rect.bottom);
  for (size_t i = 0; i < d.Controls.size(); ++i) {
    const hl::ControlState& c = d.Controls[i];
    std::printf("%s[%d, %s, %d, %d, %d, %d]", i ? ", " : "", c.Id, Json(c.Class).c_str(), c.Rect.left, c.Rect.top,
                c.Rect.right, c.Rect.bottom);
  }
  std::printf("]}\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layer-pages PROGRAM\n");
    return 2;
  }
  SetOwnModulePath(argv[1]);
  hl::Reset();
  ui::SetNtFamilyForTesting(1);
  // Each window is shown (Then) when it first waits for the user.
  hl::Then(Dump);  // the welcome page
  hl::SystemCommand(1);  // About Lumivert...
  hl::Then(Dump);
  hl::Key(ui::VK_ESCAPE);
  hl::Click(IdNext);
  hl::Then(Dump);  // the projector page
  hl::Click(IdSettingsWindow);
  hl::Then(Dump);
  hl::Key(ui::VK_ESCAPE);
  hl::Click(IdPreviewWindow);
  hl::Then(Dump);
  hl::Key(ui::VK_ESCAPE);
  hl::Click(IdNext);
  hl::Then(Dump);  // the installer page
  hl::Click(IdMessages);
  hl::Then(Dump);
  hl::Key(ui::VK_ESCAPE);
  hl::Click(IdNext);
  hl::Then(Dump);  // the action page
  hl::Click(IdNext);
  hl::Then(Dump);  // the ready page
  hl::Click(IdCancelWizard);
  int code = RunLumivert("");
  if (hl::Failed()) {
    std::fprintf(stderr, "layer-pages: %s\n", hl::FailureReport().c_str());
    return 1;
  }
  return code;
}

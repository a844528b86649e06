/*
 * Turns an OPENFILENAME request into a ChooserRequest, runs a chooser on it and copies the chosen
 * path back into the caller's buffers. RunFileChooser drives these steps, with FLTK's own chooser
 * as the fallback for the desktop's. While FLTK's chooser is open, two file-level pointers hold it
 * and its name field, so that OwnChooserTakesKey can act on keys that arrive inside the wait loop.
 */
#include "ui/fltk/fltk_chooser.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ui::detail {

namespace {

ChooserRequest RequestOf(bool save, const OPENFILENAME& ofn) {
  ChooserRequest request;
  request.Save = save;
  request.Title = ofn.lpstrTitle ? ofn.lpstrTitle : "";
  // Name and pattern strings alternate, each ended by a NUL, and an empty string ends the list; a
  // last name without a pattern is dropped.
  for (const char* p = ofn.lpstrFilter; p != nullptr && *p != '\0';) {
    std::string name = p;
    p += name.size() + 1;
    if (*p == '\0') break;
    std::string pattern = p;
    p += pattern.size() + 1;
    // "*.*" is every file, also those without an extension.
    request.Filters.emplace_back(name, pattern == "*.*" ? "*" : pattern);
  }
  // The folder of the request, or the root when it names none; a name that
  // carries its own folder keeps it.
  request.Folder = ofn.lpstrInitialDir && ofn.lpstrInitialDir[0] ? ofn.lpstrInitialDir : "/";
  std::string name = ofn.lpstrFile ? ofn.lpstrFile : "";
  if (!name.empty() && name[0] == '/') {
    request.Start = name;
    // "/home/a.txt" gives "/home"; for "/a.txt" the slash is at 0, and the minimum of 1 keeps "/"
    // rather than an empty folder.
    request.Folder = name.substr(0, std::max<size_t>(name.rfind('/'), 1));
  } else {
    request.Start = request.Folder;
    if (request.Start.back() != '/') request.Start += '/';
    request.Start += name;
  }
  return request;
}

int Deliver(const std::string& chosen, OPENFILENAME* ofn) {
  // A path that does not fit with its NUL is refused whole, as a cut path would name another file;
  // the title below may be cut.
  if (chosen.empty() || ofn->lpstrFile == nullptr || chosen.size() + 1 > ofn->nMaxFile) return 0;
  std::memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
    std::string title = chosen.substr(chosen.rfind('/') + 1);
    if (title.size() + 1 > ofn->nMaxFileTitle) title.resize(ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
  }
  return 1;
}

// --- FLTK's own chooser ----------------------------------------------------

Fl_File_Chooser* OwnChooser;  // while it is open
Fl_Input* OwnNameField;       // its name field, focused when it opens

int RunOwnChooser(const ChooserRequest& request, std::string* chosen) {
  std::string patterns;
  for (const auto& [name, pattern] : request.Filters) {
    if (!patterns.empty()) patterns += '\t';
    patterns += name + " (" + pattern + ")";
  }
  // With a current group left set, FLTK would add the chooser's new widgets to it.
  Fl_Group::current(nullptr);
  Fl_File_Chooser chooser(request.Folder.c_str(), patterns.c_str(),
                          request.Save ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE, request.Title.c_str());
  chooser.preview(0);
  chooser.value(request.Start.c_str());
  chooser.show();
  Fl_Widget* focus = Fl::focus();
  OwnChooser = &chooser;
  OwnNameField = focus != nullptr && focus->window() == Fl::modal() ? static_cast<Fl_Input*>(focus) : nullptr;
  while (chooser.shown()) Fl::wait();
  // The chooser lives on this stack frame, so the pointers must not outlast it.
  OwnChooser = nullptr;
  OwnNameField = nullptr;
  if (chooser.count() == 0 || chooser.value() == nullptr) return 0;
  *chosen = chooser.value();
  return 1;
}

// --- the choice ----------------------------------------------------------

bool UseDesktopChooser() {
  static int decided = -1;
  if (decided < 0) {
    const char* wanted = std::getenv("LUMIVERT_FILE_CHOOSER");
    decided = (wanted != nullptr && std::strcmp(wanted, "fltk") == 0) || !DesktopChooserAvailable() ? 0 : 1;
  }
  return decided == 1;
}

}  // namespace

int RunFileChooser(bool save, OPENFILENAME* ofn, ::Window over) {
  ChooserRequest request = RequestOf(save, *ofn);
  std::string chosen;
  int result = UseDesktopChooser() ? RunDesktopChooser(request, over, &chosen) : -1;
  // Only a negative result falls back; a cancel (0) must not open a second chooser.
  if (result < 0) result = RunOwnChooser(request, &chosen);
  return result == 1 ? Deliver(chosen, ofn) : 0;
}

bool OwnChooserTakesKey() {
  if (OwnChooser == nullptr || OwnNameField == nullptr || Fl::focus() != OwnNameField) return false;
  if (std::strcmp(Fl::event_text(), "/") != 0) return false;
  // The mark may lie on either side of the cursor. The key is taken only when the selection spans
  // the whole text, or the field is empty.
  int from = std::min(OwnNameField->position(), OwnNameField->mark());
  int to = std::max(OwnNameField->position(), OwnNameField->mark());
  if (from != 0 || to != OwnNameField->size()) return false;
  OwnChooser->directory("/");
  OwnNameField->value("/");
  // The cursor goes behind the slash with nothing selected, so the next letter typed follows it.
  OwnNameField->position(1, 1);
  return true;
}

}  // namespace ui::detail

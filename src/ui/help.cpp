/*
 * Answers help requests from a text file that WinHelp reads and parses afresh on each call other
 * than HELP_QUIT. FindHelp picks the first readable candidate, ParseHelpFile sorts it into maps by
 * context number, and the current backend shows the result. Problems are shown to the user as help
 * text too, with a return value of 0. Popups use the point last given to SetHelpPointer, so that
 * call has to come first.
 */
#include "ui/help.h"

#include <sstream>

#include "os/file.h"
#include "ui/backend.h"

namespace ui {

namespace {

POINT Pointer;

bool ReadText(const std::string& path, std::string* text) {
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return false;
  int64_t size = FileSize(f);
  // A negative size must be caught before the cast to size_t, which would make it huge. Files
  // above 4 MiB are refused.
  if (size < 0 || size > 4 * 1024 * 1024) {
    FileClose(f);
    return false;
  }
  text->resize(static_cast<size_t>(size));
  // A short read counts as failure, so a truncated file is never parsed.
  bool ok = FileRead(f, text->data(), text->size()) == size;
  FileClose(f);
  return ok;
}

// Where the install puts the help file, seen from the program's folder.
#ifndef LUMIVERT_HELP_FROM_PROGRAM
#define LUMIVERT_HELP_FROM_PROGRAM "../share/lumivert"
#endif

std::string Folder(const std::string& path) {
#ifdef _WIN32
  size_t slash = path.find_last_of("/\\");
#else
  size_t slash = path.rfind('/');
#endif
  // "/opt/bin/app" gives "/opt/bin" and a bare name gives ".". "/app" gives an empty string, which
  // still works because callers append a slash.
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool FindHelp(const char* file, std::string* text, std::string* where) {
  std::string own = OwnModulePath();
  std::string candidates[] = {file ? file : "", Folder(own) + "/lumivert.hlp", Folder(own) + "/" LUMIVERT_HELP_FROM_PROGRAM "/lumivert.hlp"};
  // The first file that can be read wins, even if it later fails to parse; the remaining
  // candidates are not tried then.
  for (const std::string& c : candidates) {
    if (!c.empty() && ReadText(c, text)) {
      *where = c;
      return true;
    }
  }
  *where = file ? file : "lumivert.hlp";
  return false;
}

// A popup's text as paragraphs: the file's line breaks within one are
// blanks, so that the popup wraps it once, at its own width.
std::string Paragraphs(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  bool blank = false;
  while (std::getline(in, line)) {
    if (line.empty()) {
      blank = true;
      continue;
    }
    // "a", "b", two empty lines and "c" become "a b", one blank line and "c". Empty lines before
    // the first text add nothing.
    if (!out.empty()) out += blank ? "\n\n" : " ";
    out += line;
    blank = false;
  }
  return out;
}

}  // namespace

// On failure the entries read so far stay in out, and error names the cause.
bool ParseHelpFile(const std::string& text, HelpText* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  enum { Outside, InTopic, InPopup } where = Outside;
  int context = 0;
  std::string body;
  std::string title;
  while (std::getline(in, line)) {
    ++number;
    // With Windows line ends the closing line would otherwise read "end\r" and never match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (where == Outside) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string kind;
      words >> kind >> context;
      if ((kind != "topic" && kind != "popup") || words.fail()) {
        *error = "line " + std::to_string(number) + ": expected 'topic N TITLE' or 'popup N'";
        return false;
      }
      std::getline(words, title);
      while (!title.empty() && title[0] == ' ') title.erase(0, 1);
      where = kind == "topic" ? InTopic : InPopup;
      body.clear();
      continue;
    }
    if (line == "end") {
      while (!body.empty() && body.back() == '\n') body.pop_back();
      if (where == InPopup) body = Paragraphs(body);
      if (where == InTopic) {
        // A later block with the same number replaces the earlier one.
        out->Topics[context] = {title, body};
      } else {
        out->Popups[context] = body;
      }
      where = Outside;
      continue;
    }
    // Puts back the line break that getline removed; those at the end of the body are trimmed when
    // the block closes.
    body += line + "\n";
  }
  if (where != Outside) {
    *error = "the last topic or popup has no 'end'";
    return false;
  }
  return true;
}

void SetHelpPointer(POINT screen) { Pointer = screen; }

int WinHelp(HWND owner, const char* file, UINT command, uintptr_t data) {
  detail::Backend& backend = detail::CurrentBackend();
  // Handled before the file is looked for, so the viewer can be closed even when there is no help
  // file.
  if (command == HELP_QUIT) {
    backend.CloseHelpViewer();
    return 1;
  }
  std::string text;
  std::string where;
  HelpText help;
  std::string error;
  // error stays empty when no file was readable, which is how the message tells that case from a
  // parse error.
  if (!FindHelp(file, &text, &where) || !ParseHelpFile(text, &help, &error)) {
    backend.ShowHelpTopic(owner, static_cast<int>(data), "Lumivert Help",
                          "The help file " + where + " cannot be read" + (error.empty() ? "." : ": " + error));
    return 0;
  }
  auto context = static_cast<int>(data);
  if (command == HELP_CONTEXT) {
    auto found = help.Topics.find(context);
    if (found == help.Topics.end()) {
      backend.ShowHelpTopic(owner, context, "Lumivert Help", "There is no help topic " + std::to_string(context) + " in " + where + ".");
      return 0;
    }
    backend.ShowHelpTopic(owner, context, found->second.first, found->second.second);
    return 1;
  }
  if (command == HELP_CONTEXTPOPUP) {
    auto found = help.Popups.find(context);
    // A missing popup still shows a fallback text, but the call returns 0.
    backend.ShowHelpPopup(owner, context,
                          found != help.Popups.end() ? found->second : "There is no help for this item.", Pointer);
    return found != help.Popups.end();
  }
  return 0;
}

}  // namespace ui

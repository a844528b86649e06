/*
 * Turns the line-based dialog text into templates and keeps them for lookup by id. Each line is
 * cut into tokens, and its first word decides whether it opens or closes a dialog, sets a property
 * of the open one or adds a control to it. The built-in text is parsed when the table is first
 * needed; further texts are appended after it, and lookup runs from the back, so the newest
 * template with an id wins.
 */
#include "ui/templates.h"

#include <cstdio>
#include <deque>
#include <cstdlib>
#include <sstream>

#include "ui/resources.h"
#include "ui/ui.h"

namespace ui::detail {

namespace {

// Splits a line into words and quoted texts ("..." with \" and \\).
std::vector<std::string> Tokens(const std::string& line, bool* ok) {
  std::vector<std::string> out;
  size_t i = 0;
  *ok = true;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
    } else if (line[i] == '"') {
      // Without the mark a quoted "12" would pass for a number. An empty "" still gives a token of
      // one character, so no token is ever empty.
      std::string text = "\"";  // keeps a mark that this was quoted
      ++i;
      while (i < line.size() && line[i] != '"') {
        // The backslash is dropped and the character after it taken as it is, so an escaped quote
        // doesn't end the text.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        text += line[i++];
      }
      if (i >= line.size()) *ok = false;
      ++i;
      out.push_back(text);
    } else {
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      out.push_back(line.substr(start, i - start));
    }
  }
  return out;
}

bool IsText(const std::string& token) { return !token.empty() && token[0] == '"'; }
std::string TextOf(const std::string& token) { return IsText(token) ? token.substr(1) : token; }

bool Number(const std::string& token, int* value) {
  if (token.empty() || IsText(token)) return false;
  char* end = nullptr;
  long v = std::strtol(token.c_str(), &end, 10);
  // The whole token must be used up: 12px stops at the p and is refused, leaving the value as it
  // was.
  if (*end != '\0') return false;
  *value = static_cast<int>(v);
  return true;
}

bool DialogStyle(const std::string& word, uint32_t* style) {
  if (word == "popup") *style |= WS_POPUP;
  else if (word == "caption") *style |= WS_CAPTION;
  else if (word == "sysmenu") *style |= WS_SYSMENU;
  else if (word == "modalframe") *style |= DS_MODALFRAME;
  else if (word == "visible") *style |= WS_VISIBLE;
  else if (word == "contexthelp") *style |= DS_CONTEXTHELP;
  else if (word == "border") *style |= WS_BORDER;
  else return false;
  return true;
}

// Words apply from left to right over the kind's defaults, so notabstop and hidden can clear bits
// already set, and the last of two opposing words wins.
bool ControlStyle(const std::string& word, ControlTemplate* c) {
  if (word == "disabled") c->Style |= WS_DISABLED;
  else if (word == "group") c->Style |= WS_GROUP;
  else if (word == "tabstop") c->Style |= WS_TABSTOP;
  else if (word == "notabstop") c->Style &= ~WS_TABSTOP;
  else if (word == "readonly") c->Style |= ES_READONLY;
  else if (word == "hidden") c->Style &= ~WS_VISIBLE;
  else if (word == "autohscroll") c->Style |= ES_AUTOHSCROLL;
  else if (word == "bitmap") c->Style |= BS_BITMAP;
  else return false;
  return true;
}

// Pictures and icons give id, resource, x and y; the other kinds give id, text, x, y, width and
// height. The style words therefore start at token 5 or 7.
bool ParseControl(const std::vector<std::string>& t, ControlTemplate* c) {
  c->Kind = t[0];
  c->Style = WS_CHILD | WS_VISIBLE;
  size_t next;
  if (c->Kind == "picture" || c->Kind == "icon") {
    if (t.size() < 5 || !Number(t[1], &c->Id) || !Number(t[2], &c->Resource) || !Number(t[3], &c->X) ||
        !Number(t[4], &c->Y)) {
      return false;
    }
    c->Style |= c->Kind == "picture" ? SS_BITMAP : SS_ICON;
    next = 5;
  } else {
    // The second length check has to come before t[6] is read, since six tokens pass the first
    // one.
    if (t.size() < 6 || !Number(t[1], &c->Id) || !Number(t[3], &c->X) || !Number(t[4], &c->Y) ||
        !Number(t[5], &c->Width) || t.size() < 7 || !Number(t[6], &c->Height)) {
      return false;
    }
    c->Text = TextOf(t[2]);
    next = 7;
    // Push buttons, check boxes and edits are tab stops unless the line says notabstop; a radio
    // button is one only if its line says tabstop.
    if (c->Kind == "pushbutton") c->Style |= BS_PUSHBUTTON | WS_TABSTOP;
    else if (c->Kind == "defpushbutton") c->Style |= BS_DEFPUSHBUTTON | WS_TABSTOP;
    else if (c->Kind == "checkbox") c->Style |= BS_AUTOCHECKBOX | WS_TABSTOP;
    else if (c->Kind == "radio") c->Style |= BS_AUTORADIOBUTTON;
    else if (c->Kind == "edit") c->Style |= WS_TABSTOP, c->ExStyle |= WS_EX_CLIENTEDGE;
    else if (c->Kind == "ltext") c->Style |= SS_LEFT;
    else if (c->Kind == "ctext") c->Style |= SS_CENTER;
    else if (c->Kind == "progress") {}
    else return false;
  }
  for (size_t i = next; i < t.size(); ++i) {
    if (!ControlStyle(t[i], c)) return false;
  }
  return true;
}

}  // namespace

// Stops at the first bad line and describes it in the error. Dialogs read before it stay in the
// output, so both callers parse into a vector of their own and drop it on failure. A null text
// counts as empty and succeeds.
bool ParseTemplates(const char* text, std::vector<DialogTemplate>* out, std::string* error) {
  std::istringstream in(text ? text : "");
  std::string line;
  int number = 0;
  DialogTemplate* open = nullptr;
  auto fail = [&](const char* what) {
    *error = "line " + std::to_string(number) + ": " + what + ": " + line;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    bool ok;
    std::vector<std::string> t = Tokens(line, &ok);
    if (!ok) return fail("unclosed text");
    if (t.empty() || t[0][0] == '#') continue;
    const std::string& word = t[0];
    if (word == "dialog") {
      if (open != nullptr) return fail("dialog inside dialog");
      DialogTemplate d;
      if (t.size() != 7 || !Number(t[1], &d.Id) || !IsText(t[2]) || !Number(t[3], &d.X) ||
          !Number(t[4], &d.Y) || !Number(t[5], &d.Width) || !Number(t[6], &d.Height)) {
        return fail("dialog ID \"Caption\" X Y WIDTH HEIGHT");
      }
      d.Caption = TextOf(t[2]);
      out->push_back(d);
      // This pointer into the vector stays good because no other dialog is added until an end line
      // has cleared it.
      open = &out->back();
    } else if (open == nullptr) {
      return fail("outside a dialog");
    } else if (word == "end") {
      open = nullptr;
    } else if (word == "style") {
      for (size_t i = 1; i < t.size(); ++i) {
        if (t[i] == "above") {
          open->StaysAbove = true;
        } else if (!DialogStyle(t[i], &open->Style)) {
          return fail("unknown dialog style");
        }
      }
    } else if (word == "font") {
      if (t.size() != 3 || !Number(t[1], &open->FontPoints) || !IsText(t[2])) return fail("font POINTS \"Face\"");
      open->FontFace = TextOf(t[2]);
    } else if (word == "message") {
      if (t.size() != 2 || !IsText(t[1])) return fail("message \"Text\"");
      open->Message = TextOf(t[1]);
    } else {
      // Any word not handled above is taken as a control kind, and ParseControl refuses the
      // unknown ones.
      ControlTemplate c;
      if (!ParseControl(t, &c)) return fail("bad control");
      open->Controls.push_back(c);
    }
  }
  if (open != nullptr) return fail("missing end");
  return true;
}

namespace {

// A deque: templates handed out stay where they are when more are added.
std::deque<DialogTemplate>& Templates() {
  static std::deque<DialogTemplate> templates;
  static bool loaded = false;
  if (!loaded) {
    // Set before parsing, so a failure is reported once and leaves the table empty instead of
    // being retried at each call.
    loaded = true;
    std::string error;
    std::vector<DialogTemplate> parsed;
    if (ParseTemplates(DialogTemplateText(), &parsed, &error)) {
      templates.assign(parsed.begin(), parsed.end());
    } else {
      std::fprintf(stderr, "lumivert: built-in dialog templates: %s\n", error.c_str());
    }
  }
  return templates;
}

}  // namespace

const DialogTemplate* FindTemplate(int id) {
  const std::deque<DialogTemplate>& all = Templates();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->Id == id) return &*it;
  }
  return nullptr;
}

// All or nothing: the table is touched only after the whole text has parsed. Calling Templates()
// loads the built-in ones first, so the added ones land behind them and take precedence.
bool AddTemplates(const char* text, std::string* error) {
  std::vector<DialogTemplate> more;
  if (!ParseTemplates(text, &more, error)) return false;
  Templates().insert(Templates().end(), more.begin(), more.end());
  return true;
}

}  // namespace ui::detail

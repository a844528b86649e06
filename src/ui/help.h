// The help viewer: topics and popups by context number from the program's
// help file, a text file of this form:
//
//   topic 100 The title of the topic
//   lines of the topic's text ...
//   end
//   popup 11005
//   the popup's text ...
//   end
//
// Lines starting with '#' outside a topic or popup are comments. A topic
// keeps its lines as they are; a popup's lines are one paragraph (a blank
// line starts another), which the popup wraps at its own width.
#pragma once

#include <map>
#include <string>

#include "ui/ui.h"

namespace ui {

inline constexpr UINT HELP_CONTEXT = 1;
inline constexpr UINT HELP_QUIT = 2;
inline constexpr UINT HELP_CONTEXTPOPUP = 8;

// Shows the topic (HELP_CONTEXT) or the popup at the pointer
// (HELP_CONTEXTPOPUP) of the context number, or closes the viewer
// (HELP_QUIT). The file is looked for at the path given, then as
// lumivert.hlp beside the program, then where the install puts it (from bin/,
// ../share/lumivert/). A missing file or context is told in the viewer itself.
int WinHelp(HWND owner, const char* file, UINT command, uintptr_t data);

struct HelpText {
  std::map<int, std::pair<std::string, std::string>> Topics;  // context -> title, text
  std::map<int, std::string> Popups;
};

bool ParseHelpFile(const std::string& text, HelpText* out, std::string* error);

// The pointer position the viewer places popups at.
void SetHelpPointer(POINT screen);

}  // namespace ui

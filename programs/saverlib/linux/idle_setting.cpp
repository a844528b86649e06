/*
 * Shows, saves and prints the idle starter's setting for one screensaver. Load reads the starter's
 * file and succeeds only when its list names the screensaver; the three public functions all begin
 * with that test or its result. AddIdleSetting keeps the controls and their first values in
 * Current, and SaveIdleSetting compares against these, reads the file afresh and writes the
 * changes into it. The controls must therefore still exist when SaveIdleSetting runs.
 * IdleSettingText works from the file alone and needs no window.
 */
#include "programs/saverlib/linux/idle_setting.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <algorithm>
#include <vector>

#include "os/file.h"
#include "programs/common/idle_desktop.h"
#include "programs/common/idle_settings.h"

namespace {

constexpr int RowHeight = 24;
constexpr int ChoiceWidth = 160;
constexpr int Gap = 6;
constexpr int TopGap = 8;
// The delays offered, in seconds, as the desktops' own settings offer them;
// before them, the desktop's own less a little (no Delay in the file).
constexpr int Offered[] = {60, 120, 180, 300, 600, 900, 1200, 1800, 2700, 3600, 7200};

// The window's one setting: what the file said, and the controls.
struct Setting {
  // True from a successful AddIdleSetting to the first SaveIdleSetting; the control pointers are
  // used only while it holds.
  bool Shown = false;
  std::string Path;
  IdleSettings Settings;
  std::string Listed;  // this screensaver as the list names it
  Fl_Check_Button* Plays = nullptr;
  Fl_Choice* Delay = nullptr;
  std::vector<int> Delays;  // each item's seconds; 0 the desktop's own
  // An index into both the menu and Delays, which must be filled in step.
  int ShownItem = 0;
  bool ShownPlays = false;
  std::string Hint;  // the box's label must outlive the box
} Current;

// The screensaver as the starter's list names it ("" when not listed): the
// same file, whichever path reached it.
std::string ListedAs(const IdleSettings& settings, const std::string& saver) {
  // The list's own spelling is returned, not the caller's, because Plays is compared with it as
  // text.
  for (const std::string& s : settings.Savers) {
    if (s == saver || FileSameInode(s.c_str(), saver.c_str()) == 1) return s;
  }
  return "";
}

bool Load(const std::string& saver, IdleSettings* settings, std::string* path, std::string* listed) {
  *path = IdleSettingsPath();
  bool exists = false;
  std::string error;
  // An unreadable file, a missing one and one that does not list the screensaver all look the same
  // to the callers; the error text is dropped.
  if (path->empty() || !ReadIdleSettings(*path, settings, &exists, &error) || !exists) return false;
  *listed = ListedAs(*settings, saver);
  return !listed->empty();
}

int DefaultDelay(Display* x) { return DefaultIdleDelay(DesktopBlankDelay(CurrentSession(), x).Seconds); }

std::string DelayItem(int seconds) {
  // 7200 gives "2 hours", 5400 gives "90 minutes", and 90 is left to DurationText. Zero would read
  // "0 hours", but the menu's item for 0 is made without this function.
  if (seconds % 3600 == 0) return std::to_string(seconds / 3600) + (seconds == 3600 ? " hour" : " hours");
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
  return DurationText(seconds);
}

}  // namespace

int AddIdleSetting(int x, int y, int width, const std::string& saver) {
  Current = Setting();
  // Shown is still false here, so a later SaveIdleSetting does nothing.
  if (!Load(saver, &Current.Settings, &Current.Path, &Current.Listed)) return y;
  Current.Shown = true;
  y += TopGap;
  BlankDelay blank = DesktopBlankDelay(CurrentSession(), fl_display);

  Current.Plays = new Fl_Check_Button(x, y, width, RowHeight, "Play this screensaver when idle");
  Current.ShownPlays = Current.Settings.Plays == Current.Listed;
  Current.Plays->value(Current.ShownPlays ? 1 : 0);
  y += RowHeight + Gap;

  // The box has no width and its label is drawn to the right of it, so the menu's place has to
  // come from the measured text.
  Fl_Box* label = new Fl_Box(x, y, 0, RowHeight, "Start after");
  label->align(FL_ALIGN_RIGHT);
  int label_width = 0, label_height = 0;
  // fl_measure uses the current font, so the label's is set first; a width of 0 means no wrapping.
  fl_font(label->labelfont(), label->labelsize());
  fl_measure(label->label(), label_width, label_height, 0);
  int left = x + label_width + Gap + 4;
  Current.Delay = new Fl_Choice(left, y, std::max(ChoiceWidth, x + width - left), RowHeight);
  // Menu items are paths: a '/' would make a submenu.
  Current.Delays.push_back(0);
  Current.Delay->add((DurationText(DefaultIdleDelay(blank.Seconds)) + ", before the screen blanks").c_str());
  int chosen = Current.Settings.DelaySeconds;
  bool listed = chosen == 0;
  for (int seconds : Offered) {
    // A delay that is not offered gets its own item in order: 1500 goes in as "25 minutes" between
    // 1200 and 1800. One that is offered, such as 300, sets the flag below and is not added twice.
    if (!listed && chosen < seconds) {
      Current.Delays.push_back(chosen);
      Current.Delay->add(DelayItem(chosen).c_str());
      listed = true;
    }
    if (seconds == chosen) listed = true;
    Current.Delays.push_back(seconds);
    Current.Delay->add(DelayItem(seconds).c_str());
  }
  // Longer than every offered delay, such as 10000, so it goes last.
  if (!listed) {
    Current.Delays.push_back(chosen);
    Current.Delay->add(DelayItem(chosen).c_str());
  }
  for (size_t i = 0; i < Current.Delays.size(); ++i) {
    if (Current.Delays[i] == chosen) Current.ShownItem = static_cast<int>(i);
  }
  Current.Delay->value(Current.ShownItem);
  y += RowHeight + Gap;

  Current.Hint = "Where xscreensaver or mate-screensaver runs, it plays the screensaver instead.";
  if (blank.Seconds > 0) {
    Current.Hint = "This desktop blanks the screen after " + DurationText(blank.Seconds) + ". " + Current.Hint;
  }
  Fl_Box* hint = new Fl_Box(x, y, width, 2 * RowHeight);
  hint->label(Current.Hint.c_str());
  hint->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  // A width other than 0 makes fl_measure wrap there and return the height needed, which replaces
  // the two rows assumed above.
  int hint_width = width, hint_height = 0;
  fl_measure(Current.Hint.c_str(), hint_width, hint_height, 0);
  hint->size(width, hint_height);
  return y + hint_height;
}

std::string SaveIdleSetting() {
  if (!Current.Shown) return "";
  bool plays = Current.Plays->value() != 0;
  int item = Current.Delay->value();
  // Cleared before anything can fail, so a second call neither writes nor reports again.
  Current.Shown = false;
  if (plays == Current.ShownPlays && item == Current.ShownItem) return "";
  // The file as it is now: an install may have changed it meanwhile.
  IdleSettings settings;
  std::string path, listed;
  if (!Load(Current.Listed, &settings, &path, &listed)) {
    return Current.Path + ": no longer lists this screensaver; the setting was not kept";
  }
  // With the box ticked, a change of the delay alone also makes this screensaver the one that
  // plays.
  if (plays) settings.Plays = listed;
  // Cleared only if this screensaver is still the chosen one; another one chosen meanwhile stays.
  if (!plays && settings.Plays == listed) settings.Plays.clear();
  // An untouched delay is left as the file has it now. The range test also covers -1, FLTK's value
  // for no item.
  if (item != Current.ShownItem && item >= 0 && static_cast<size_t>(item) < Current.Delays.size()) {
    settings.DelaySeconds = Current.Delays[static_cast<size_t>(item)];
  }
  std::string error;
  return WriteIdleSettings(path, settings, &error) ? "" : error + "; the setting was not kept";
}

std::string IdleSettingText(const std::string& saver) {
  IdleSettings settings;
  std::string path, listed;
  if (!Load(saver, &settings, &path, &listed)) return "";
  // 0 in the file stands for the desktop's own delay, which is worked out here without a display
  // connection.
  int delay = settings.DelaySeconds > 0 ? settings.DelaySeconds : DefaultDelay(nullptr);
  if (settings.Plays != listed) return "idle starter: plays another screensaver, or none (" + path + ")\n";
  return "idle starter: plays this screensaver after " + DurationText(delay) +
         " of idle time where no screensaver host runs (" + path + ")\n";
}

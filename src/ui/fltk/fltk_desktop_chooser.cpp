// The desktop's file chooser for the FLTK backend: GTK 3's, as the zenity
// program shows it, run as a program of its own over the program's window.
//
// FLTK 1.3 can show GTK's chooser only from GTK 2, loaded into this process;
// on a desktop of GTK 3 alone that fails with loader messages, and a loaded
// GTK puts its own X error handler over FLTK's. A chooser in a process of its
// own is the desktop's toolkit as it is installed, says nothing into this
// program's output, and leaves its X connection alone. It opens in the
// request's folder with the current file selected (or, to save, its name
// filled in), under the request's title and filters, with the program's
// window class, modal over the page that asked.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "os/process.h"
#include "ui/fltk/fltk_chooser.h"
#include "os/desktop/x11_keyboard.h"

extern char** environ;

namespace ui::detail {

namespace {

// The chooser's process while it runs, and whether its window was seen.
pid_t ChooserProcess = 0;
bool ChooserSeen = false;

long PidOf(::Window w) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(fl_display, w, AtomOf("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && format == 32 && count == 1) {
    pid = *reinterpret_cast<long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

// Whether a window of the chooser's process is on the screen: one of the
// window manager's clients where one runs, else a top-level window.
bool ChooserWindowShown() {
  XErrorTrap trap;  // windows come and go meanwhile
  std::vector<::Window> candidates;
  ::Window root = RootWindow(fl_display, fl_screen);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, root, AtomOf("_NET_CLIENT_LIST"), 0, 4096, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    auto* clients = reinterpret_cast<::Window*>(data);
    candidates.assign(clients, clients + count);
  }
  if (data) XFree(data);
  ::Window root_return, parent;
  ::Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(fl_display, root, &root_return, &parent, &children, &n)) {
    candidates.insert(candidates.end(), children, children + n);
    if (children) XFree(children);
  }
  for (::Window w : candidates) {
    if (PidOf(w) != ChooserProcess) continue;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(fl_display, w, &attributes) && attributes.map_state == IsViewable) return true;
  }
  return false;
}

// A pattern of the request as GTK matches names: letters in either case, as
// the system the patterns come from compares names; several patterns
// (";"-separated) become GTK's blank-separated list.
std::string GtkPatterns(const std::string& patterns) {
  std::string out;
  for (char c : patterns) {
    if (c == ';') {
      out += ' ';
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      out += '[';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> ChooserArguments(const std::string& program, const ChooserRequest& request, ::Window over) {
  std::vector<std::string> args = {program, "--file-selection", "--title=" + request.Title,
                                   "--filename=" + request.Start, "--modal", "--width=760", "--height=520",
                                   // The program's window class, as every window of the program has.
                                   "--name=lumivert", "--class=Lumivert"};
  if (request.Save) args.push_back("--save");
  for (const auto& [name, patterns] : request.Filters) args.push_back("--file-filter=" + name + " | " + GtkPatterns(patterns));
  if (over != None) args.push_back("--attach=" + std::to_string(over));
  return args;
}

void WakeOnOutput(FL_SOCKET, void*) {}

}  // namespace

bool DesktopChooserAvailable() { return !ProgramPath("zenity").empty(); }

bool DesktopChooserOpen() {
  if (ChooserProcess == 0) return false;
  // Until its window shows, and while it is shown; once it went, what the
  // user does is for the program's windows again, though the chooser's
  // process may take a moment more to end.
  bool shown = ChooserWindowShown();
  ChooserSeen = ChooserSeen || shown;
  return shown || !ChooserSeen;
}

int RunDesktopChooser(const ChooserRequest& request, ::Window over, std::string* chosen) {
  std::string program = ProgramPath("zenity");
  if (program.empty()) return -1;
  std::vector<std::string> args = ChooserArguments(program, request, over);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // What the toolkit says about itself is not the program's to show.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  pid_t pid;
  int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  if (error != 0) {
    close(out[0]);
    return -1;
  }

  // The program's windows stay drawn while the chooser is open, and take no
  // input (DesktopChooserOpen).
  ChooserProcess = pid;
  ChooserSeen = false;
  Fl::add_fd(out[0], FL_READ, WakeOnOutput);
  std::string said;
  bool open = true;
  while (open) {
    pollfd ready{out[0], POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
      char buffer[4096];
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0) {
        said.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      open = false;  // its end of the pipe closed: it has ended
    } else {
      Fl::wait(0.1);
      if (!ChooserSeen) ChooserSeen = ChooserWindowShown();
    }
  }
  Fl::remove_fd(out[0]);
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChooserProcess = 0;

  if (!WIFEXITED(status)) return -1;
  switch (WEXITSTATUS(status)) {
    case 0:
      if (!said.empty() && said.back() == '\n') said.pop_back();
      if (said.empty()) return 0;
      *chosen = said;
      return 1;
    case 1:
      return 0;  // cancelled, or closed
    default:
      return -1;  // it could not show itself
  }
}

}  // namespace ui::detail

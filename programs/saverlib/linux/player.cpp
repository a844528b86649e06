#include "programs/saverlib/linux/player.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <functional>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/records/records.h"
#include "programs/common/runner.h"
#include "programs/common/wine_prefix.h"
#include "programs/saverlib/linux/frame.h"
#include "programs/saverlib/linux/notice.h"
#include "programs/saverlib/linux/picture.h"
#include "programs/saverlib/linux/preview.h"
#include "programs/saverlib/linux/processes.h"
#include "programs/saverlib/linux/session.h"
#include "programs/saverlib/linux/watcher.h"

namespace {

// A movie that ends sooner than this after it started, or before it showed
// a window of its own (wine can take longer than this to start a program on
// a busy machine), counts as one that could not run; after this many such
// ends in a row the saver gives up.
constexpr double QuickEndSeconds = 3.0;
constexpr int QuickEndsAllowed = 3;
// Pointer travel that ends a non-interactive full-screen saver.
constexpr int PointerSlack = 5;
constexpr int GraceMs = 4000;
// How often a saver that shows the preview tries to take the movie over.
constexpr double LockRetrySeconds = 1.0;

struct Embedded {
  Window Id;
  bool Fill;  // sized to the window; else centred at its own size
};

// What the saver's window shows.
enum class Role {
  Movie,      // the movie (black until its window is there)
  Preparing,  // wine's prefix is being made ready: a notice says so
  Notice,     // the movie cannot play: a notice says why and what to install
  Preview,    // another saver of this display plays the movie: the preview picture
};

class Player : public FrameMode {
 public:
  explicit Player(const PlayRequest& request) : request_(request) {}
  int Run();

 private:
  bool Start(Frame& frame) override;
  void Event(Frame& frame, XEvent& e) override;
  void Resized(Frame&) override { Layout(); }
  void Draw(Frame&) override;
  void ChildEnded(Frame& frame) override;
  int Tick(Frame& frame, double now) override;
  void Stop(Frame& frame) override;

  void PrepareTarget();
  void BeginMovie();
  bool TakeMovieLock();
  void StartPreparation();
  void PreparationEnded(int status);
  void PlayIfItRuns();
  void ShowNotice(const std::string& text);
  void Redraw();
  bool StartMovie();
  void MovieEnded(int status);
  void Consider(Window w, bool mapped_now);
  void Embed(Window w, bool fill);
  void Layout();
  bool TitleIs(Window w, const std::string& title);
  pid_t WindowPid(Window w);
  void Grab();
  bool IsOurs(Window w) const;
  int Fail(const std::string& why);
  int Width() const { return frame_->Width(); }
  int Height() const { return frame_->Height(); }

  const PlayRequest& request_;
  Frame* frame_ = nullptr;
  // The frame's, which stay for the saver's life.
  Display* d_ = nullptr;
  Window root_ = 0;
  Window target_ = 0;
  bool own_window_ = false;
  bool target_is_root_ = false;
  bool interactive_ = false;
  Window shield_ = 0;
  Atom net_wm_pid_ = 0, net_wm_name_ = 0, utf8_ = 0;

  MovieRunner runner_;
  std::string projector_;
  pid_t movie_ = -1;
  int runs_ = 0;
  double started_at_ = 0;
  double restart_at_ = 0;
  int quick_ends_ = 0;
  bool shown_ = false;  // the movie has shown a window of its own since it started
  std::string desktop_name_;
  std::vector<Embedded> embedded_;
  bool grabbed_ = false;
  int pointer_x_ = -1, pointer_y_ = -1;
  int status_ = 0;
  double next_scan_ = 0;
  double next_lock_try_ = 0;

  Role role_ = Role::Movie;
  std::string notice_;
  Picture preview_;
  std::string prefix_;  // the screensavers' wine prefix the movie runs in ("" none of ours)
  pid_t preparation_ = -1;
  int preparation_report_ = -1;  // the preparation's reason when it fails
  int movie_lock_ = -1;
};

int Player::Fail(const std::string& why) {
  std::fprintf(stderr, "screensaver: %s\n", why.c_str());
  return 1;
}

bool Player::IsOurs(Window w) const { return w == target_ || w == shield_ || w == root_; }

// The frame's window, black, with what the movie needs of it: new top-level
// windows are watched, to find the movie's before it is shown, and without
// interaction an input-only window covers the movie.
void Player::PrepareTarget() {
  int screen = DefaultScreen(d_);
  if (own_window_ && !interactive_) {
    // No pointer over a saver that any movement ends.
    static char empty[8] = {};
    Pixmap blank = XCreateBitmapFromData(d_, target_, empty, 8, 8);
    XColor black = {};
    Cursor none = XCreatePixmapCursor(d_, blank, blank, &black, &black, 0, 0);
    XDefineCursor(d_, target_, none);
    XFreePixmap(d_, blank);
  }
  if (target_is_root_) {
    GC gc = XCreateGC(d_, root_, 0, nullptr);
    XSetForeground(d_, gc, BlackPixel(d_, screen));
    XFillRectangle(d_, root_, gc, 0, 0, static_cast<unsigned>(Width()), static_cast<unsigned>(Height()));
    XFreeGC(d_, gc);
  } else {
    XSetWindowBackground(d_, target_, BlackPixel(d_, screen));
    XClearWindow(d_, target_);
  }
  // New top-level windows, to find the movie's before it is shown.
  if (!target_is_root_) XSelectInput(d_, root_, SubstructureNotifyMask);
  if (!interactive_) {
    XSetWindowAttributes a = {};
    a.event_mask = own_window_ ? (KeyPressMask | ButtonPressMask | PointerMotionMask) : 0;
    shield_ = XCreateWindow(d_, target_, 0, 0, static_cast<unsigned>(Width()), static_cast<unsigned>(Height()), 0, 0,
                            InputOnly, CopyFromParent, CWEventMask, &a);
    if (target_is_root_) {
      XSetWindowAttributes o = {};
      o.override_redirect = True;
      XChangeWindowAttributes(d_, shield_, CWOverrideRedirect, &o);
    }
    XMapRaised(d_, shield_);
  }
  XSync(d_, False);
}

void Player::Grab() {
  if (!own_window_ || interactive_ || grabbed_) return;
  if (pointer_x_ < 0) {
    // Where the pointer was when the saver began: moving it from there ends it.
    Window root_return, child;
    int wx, wy;
    unsigned mask;
    XQueryPointer(d_, root_, &root_return, &child, &pointer_x_, &pointer_y_, &wx, &wy, &mask);
  }
  // Another program may hold a grab for a moment (a menu): tried again from
  // the event loop until it succeeds.
  if (XGrabKeyboard(d_, target_, True, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) return;
  if (XGrabPointer(d_, target_, True, ButtonPressMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, None, None,
                   CurrentTime) != GrabSuccess) {
    XUngrabKeyboard(d_, CurrentTime);
    return;
  }
  grabbed_ = true;
}

bool Player::StartMovie() {
  ++runs_;
  std::vector<std::string> argv = runner_.Words;
  if (runner_.Kind == RunnerKind::Wine) {
    // A virtual desktop of the window's size, named for this run so that its
    // window is known by its title.
    desktop_name_ = "Lumivert-" + std::to_string(getpid()) + "-" + std::to_string(runs_);
    argv.push_back("explorer");
    argv.push_back("/desktop=" + desktop_name_ + "," + std::to_string(Width()) + "x" + std::to_string(Height()));
  }
  argv.push_back(projector_);
  char window[32];
  std::snprintf(window, sizeof window, "0x%lx", target_);
  std::vector<std::string> env = {std::string("XSCREENSAVER_WINDOW=") + window};
  if (!prefix_.empty()) {
    for (const std::string& e : WinePrefixEnvironment(prefix_)) env.push_back(e);
  } else if (std::getenv("WINEDEBUG") == nullptr) {
    env.push_back("WINEDEBUG=-all");
  }
  if (!request_.Display.empty()) env.push_back("DISPLAY=" + request_.Display);
  movie_ = StartProcess(argv, env);
  if (movie_ < 0) {
    std::fprintf(stderr, "screensaver: %s cannot be started: %s\n", argv[0].c_str(), std::strerror(errno));
    return false;
  }
  started_at_ = SaverClock();
  shown_ = false;
  return true;
}

void Player::MovieEnded(int status) {
  movie_ = -1;
  // What the movie left behind ends with it; wine's services stay for the
  // next start.
  EndDescendants(GraceMs, true);
  embedded_.clear();
  if (own_window_ && interactive_) {
    frame_->End();  // the user ended the movie
    return;
  }
  double ran = SaverClock() - started_at_;
  quick_ends_ = ran < QuickEndSeconds || !shown_ ? quick_ends_ + 1 : 0;
  if (quick_ends_ >= QuickEndsAllowed) {
    std::string how = WIFEXITED(status) ? "with status " + std::to_string(WEXITSTATUS(status))
                      : WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status))
                                            : "";
    std::string why = "the movie ended at once " + std::to_string(QuickEndsAllowed) + " times in a row (last " + how +
                      "): " + projector_;
    Fail(why);
    status_ = 1;
    ShowNotice("The movie could not be started:\n" + why);
    return;
  }
  restart_at_ = SaverClock() + (quick_ends_ > 0 ? 1.0 : 0.2);
}

bool Player::TitleIs(Window w, const std::string& title) {
  bool match = false;
  char* name = nullptr;
  if (XFetchName(d_, w, &name) && name != nullptr) {
    match = title == name;
    XFree(name);
  }
  if (match) return true;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d_, w, net_wm_name_, 0, 256, False, utf8_, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    match = format == 8 && title == std::string(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return match;
}

pid_t Player::WindowPid(Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  pid_t pid = -1;
  if (XGetWindowProperty(d_, w, net_wm_pid_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    if (format == 32 && count == 1) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

void Player::Consider(Window w, bool mapped_now) {
  if (movie_ < 0 || IsOurs(w)) return;
  for (const Embedded& e : embedded_) {
    if (e.Id == w) return;
  }
  XWindowAttributes a;
  if (!XGetWindowAttributes(d_, w, &a) || a.override_redirect || a.c_class == InputOnly) return;
  if (runner_.Kind == RunnerKind::Wine) {
    if (TitleIs(w, desktop_name_ + " - Wine desktop")) {
      Embed(w, true);
      return;
    }
    // Anything else wine shows (its prefix-update notice, or the movie's
    // window when there is no virtual desktop) once it is about to be seen.
    pid_t pid = WindowPid(w);
    if ((mapped_now || a.map_state != IsUnmapped) && pid > 0 && IsOwnProcess(pid)) Embed(w, false);
    return;
  }
  pid_t pid = WindowPid(w);
  if (pid > 0 && IsOwnProcess(pid)) Embed(w, true);
}

void Player::Embed(Window w, bool fill) {
  embedded_.push_back({w, fill});
  // wine's desktop: the movie's windows are made inside it, and the first
  // of them to be shown is the movie's. Any other runner's window is the
  // movie's own.
  bool desktop = runner_.Kind == RunnerKind::Wine && fill;
  XSelectInput(d_, w, StructureNotifyMask | PropertyChangeMask | (desktop ? SubstructureNotifyMask : 0));
  if (!desktop) shown_ = true;
  if (target_is_root_) {
    XSetWindowAttributes o = {};
    o.override_redirect = True;
    XChangeWindowAttributes(d_, w, CWOverrideRedirect, &o);
  } else {
    XReparentWindow(d_, w, target_, 0, 0);
  }
  Layout();
  XSync(d_, False);
}

void Player::Layout() {
  for (const Embedded& e : embedded_) {
    if (e.Fill) {
      XMoveResizeWindow(d_, e.Id, 0, 0, static_cast<unsigned>(Width()), static_cast<unsigned>(Height()));
    } else {
      XWindowAttributes a;
      if (XGetWindowAttributes(d_, e.Id, &a)) {
        XMoveWindow(d_, e.Id, std::max(0, (Width() - a.width) / 2), std::max(0, (Height() - a.height) / 2));
      }
    }
  }
  if (shield_ != 0) {
    XMoveResizeWindow(d_, shield_, 0, 0, static_cast<unsigned>(Width()), static_cast<unsigned>(Height()));
    XRaiseWindow(d_, shield_);
  }
}

void Player::Event(Frame&, XEvent& e) {
  switch (e.type) {
    case CreateNotify:
      if (e.xcreatewindow.parent == root_ && !e.xcreatewindow.override_redirect) {
        // Told about its name and pid from now on; what it already has is
        // looked at at once.
        XSelectInput(d_, e.xcreatewindow.window, PropertyChangeMask | StructureNotifyMask);
        Consider(e.xcreatewindow.window, false);
      }
      break;
    case PropertyNotify:
      if (e.xproperty.atom == XA_WM_NAME || e.xproperty.atom == net_wm_name_ || e.xproperty.atom == net_wm_pid_) {
        Consider(e.xproperty.window, false);
      }
      break;
    case MapNotify:
      if (e.xmap.event != e.xmap.window && e.xmap.event != root_) {
        for (const Embedded& em : embedded_) shown_ = shown_ || em.Id == e.xmap.event;  // inside wine's desktop
      } else if (e.xmap.event == root_ || e.xmap.event == e.xmap.window) {
        bool ours = false;
        for (const Embedded& em : embedded_) ours = ours || em.Id == e.xmap.window;
        if (ours) {
          Layout();
          if (interactive_) XSetInputFocus(d_, e.xmap.window, RevertToParent, CurrentTime);
        } else {
          Window root_return, parent;
          Window* children = nullptr;
          unsigned count = 0;
          if (XQueryTree(d_, e.xmap.window, &root_return, &parent, &children, &count)) {
            if (children) XFree(children);
            if (parent == root_) Consider(e.xmap.window, true);
          }
        }
      }
      break;
    case DestroyNotify:
      if (e.xdestroywindow.window != target_) {
        embedded_.erase(std::remove_if(embedded_.begin(), embedded_.end(),
                                       [&](const Embedded& em) { return em.Id == e.xdestroywindow.window; }),
                        embedded_.end());
      }
      break;
    case Expose:
      if (role_ == Role::Movie && target_is_root_ && e.xexpose.window == root_) {
        GC gc = XCreateGC(d_, root_, 0, nullptr);
        XSetForeground(d_, gc, BlackPixel(d_, DefaultScreen(d_)));
        XFillRectangle(d_, root_, gc, e.xexpose.x, e.xexpose.y, static_cast<unsigned>(e.xexpose.width),
                       static_cast<unsigned>(e.xexpose.height));
        XFreeGC(d_, gc);
      }
      break;
    case KeyPress:
    case ButtonPress:
      // Without a movie, nothing else ends the saver's own window.
      if (own_window_ && (!interactive_ || role_ != Role::Movie)) frame_->End();
      break;
    case MotionNotify:
      if (own_window_ && !interactive_) {
        int x = e.xmotion.x_root, y = e.xmotion.y_root;
        if (pointer_x_ < 0) {
          pointer_x_ = x, pointer_y_ = y;
        } else if (std::abs(x - pointer_x_) > PointerSlack || std::abs(y - pointer_y_) > PointerSlack) {
          frame_->End();
        }
      }
      break;
    default:
      break;
  }
}

// The movie's lock of this display: one saver of a display plays a movie,
// the others (one per monitor or X screen) show its preview picture. The
// lock is a file of the user's runtime folder held for the saver's life.
bool Player::TakeMovieLock() {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (runtime != nullptr && runtime[0] == '/' && lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == getuid()) {
    folder = runtime;
  } else {
    folder = "/tmp/lumivert-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return true;
  }
  // The display without its screen: every screen of it shares the lock.
  std::string display = DisplayString(d_);
  size_t colon = display.rfind(':');
  size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
  if (dot != std::string::npos) display.resize(dot);
  std::string name;
  for (char c : display + "-" + std::to_string(std::hash<std::string>()(request_.Folder))) {
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '_';
  }
  std::string path = folder + "/lumivert-movie-" + name + ".lock";
  movie_lock_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (movie_lock_ < 0) return true;  // nothing to share it by: this saver plays
  if (flock(movie_lock_, LOCK_EX | LOCK_NB) == 0) return true;
  bool taken = errno == EWOULDBLOCK;
  close(movie_lock_);
  movie_lock_ = -1;
  return !taken;
}

void Player::Redraw() {
  if (role_ == Role::Preview) {
    DrawFitted(d_, target_, preview_);
    XFlush(d_);
  } else if (role_ != Role::Movie) {
    DrawNotice(d_, target_, Width(), Height(), notice_);
  }
}

void Player::ShowNotice(const std::string& text) {
  role_ = Role::Notice;
  notice_ = text;
  Redraw();
}

void Player::BeginMovie() {
  if (!TakeMovieLock()) {
    // Another saver of this display plays it: the preview picture, until
    // this one can take the movie over (a host that starts the next saver
    // before the last one has ended).
    if (role_ != Role::Preview) {
      role_ = Role::Preview;
      std::string picture = PreviewPicturePath(request_.Record, request_.Folder);
      if (!picture.empty()) LoadPicture(picture, &preview_);
      Redraw();
    }
    return;
  }
  if (runner_.Kind == RunnerKind::Unavailable) {
    Fail(runner_.Problem);
    status_ = 1;
    bool windows = ProjectorKindOf(projector_) == ProjectorKind::Windows &&
                   runner_.Program.Machine != WindowsMachine::NotWindows;
    ShowNotice(windows ? WineMissingText(runner_.Program) : "The movie cannot play here:\n" + runner_.Problem);
    return;
  }
  if (runner_.Kind == RunnerKind::Wine && runner_.Program.Machine != WindowsMachine::NotWindows &&
      !RunnerNamesPrefix(runner_.Words)) {
    prefix_ = LumivertWinePrefix();
    std::string fingerprint = WineFingerprint(runner_.Words);
    if (fingerprint.empty()) {
      // The wine recorded at install time is gone.
      Fail(RunnerProgram(runner_.Words) + " is not installed");
      status_ = 1;
      ShowNotice(WineMissingText(runner_.Program));
      return;
    }
    if (!prefix_.empty() && !WinePrefixCurrent(ReadWinePrefixState(prefix_), fingerprint)) {
      StartPreparation();
      return;
    }
  }
  PlayIfItRuns();
}

// The prefix is ready (or none of ours is used): the movie starts when its
// runner runs its kind of program, else the notice says what is missing.
void Player::PlayIfItRuns() {
  if (!prefix_.empty()) {
    std::string problem = WineCannotRun(ReadWinePrefixState(prefix_), runner_.Program);
    if (!problem.empty()) {
      Fail(problem);
      status_ = 1;
      ShowNotice(problem);
      return;
    }
  }
  role_ = Role::Movie;
  if (!StartMovie()) {
    status_ = 1;
    ShowNotice("The movie cannot be started:\n" + std::string(std::strerror(errno)));
  }
}

// The prefix is made ready by a child of the saver, while the window says
// so and the saver still answers its host.
void Player::StartPreparation() {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;
  pid_t pid = fork();
  if (pid == 0) {
    // Nothing of the saver's display, signals or watcher is the child's.
    close(ConnectionNumber(d_));
    if (WatcherPipe() >= 0) close(WatcherPipe());
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);
    WinePrefixState state;
    std::string error;
    int ok = PrepareWinePrefix(runner_.Words, prefix_, runner_.Program, nullptr, &state, &error);
    if (!ok && report[1] >= 0) {
      ssize_t ignored = write(report[1], error.data(), error.size());
      (void)ignored;
    }
    _exit(ok ? 0 : 1);
  }
  if (report[1] >= 0) close(report[1]);
  if (pid < 0) {
    if (report[0] >= 0) close(report[0]);
    status_ = 1;
    ShowNotice("Wine could not be prepared to play the movie:\n" + std::string(std::strerror(errno)));
    return;
  }
  preparation_ = pid;
  preparation_report_ = report[0];
  role_ = Role::Preparing;
  notice_ = "Preparing to play Windows movies...";
  Redraw();
}

void Player::PreparationEnded(int status) {
  preparation_ = -1;
  std::string error;
  if (preparation_report_ >= 0) {
    char buffer[1024];
    ssize_t n;
    while ((n = read(preparation_report_, buffer, sizeof buffer)) > 0) error.append(buffer, static_cast<size_t>(n));
    close(preparation_report_);
    preparation_report_ = -1;
  }
  if (!WinePrefixCurrent(ReadWinePrefixState(prefix_), WineFingerprint(runner_.Words))) {
    if (error.empty()) {
      error = WIFSIGNALED(status) ? "it was ended by signal " + std::to_string(WTERMSIG(status)) : "it failed";
    }
    Fail("wine could not be prepared to play the movie: " + error);
    status_ = 1;
    ShowNotice("Wine could not be prepared to play the movie:\n" + error);
    return;
  }
  PlayIfItRuns();
}

void Player::Draw(Frame&) {
  if (role_ != Role::Movie) Redraw();
}

bool Player::Start(Frame& frame) {
  frame_ = &frame;
  d_ = frame.Connection();
  root_ = frame.Root();
  target_ = frame.Target();
  own_window_ = frame.OwnWindow();
  target_is_root_ = frame.Kind() == FrameTarget::Root;
  net_wm_pid_ = XInternAtom(d_, "_NET_WM_PID", False);
  net_wm_name_ = XInternAtom(d_, "_NET_WM_NAME", False);
  utf8_ = XInternAtom(d_, "UTF8_STRING", False);
  PrepareTarget();
  // The watcher first: it must not be one of the processes the saver adopts.
  StartWatcher();
  AdoptOrphans();
  BeginMovie();
  next_scan_ = SaverClock() + 1.0;
  next_lock_try_ = SaverClock() + LockRetrySeconds;
  return true;
}

void Player::ChildEnded(Frame&) {
  int status = 0;
  if (preparation_ > 0) {
    if (ReapChildren(preparation_, &status)) PreparationEnded(status);
  } else if (ReapChildren(movie_, &status) && movie_ > 0) {
    MovieEnded(status);
  }
}

int Player::Tick(Frame& frame, double now) {
  Grab();
  if (role_ == Role::Preview && now >= next_lock_try_) {
    next_lock_try_ = now + LockRetrySeconds;
    BeginMovie();
  }
  if (role_ == Role::Movie && movie_ < 0 && restart_at_ > 0 && now >= restart_at_) {
    restart_at_ = 0;
    if (!StartMovie()) {
      status_ = 1;
      ShowNotice("The movie cannot be started:\n" + std::string(std::strerror(errno)));
    }
  }
  if (movie_ > 0 && now >= next_scan_) {
    // A window whose events came before it could be watched.
    next_scan_ = now + 1.0;
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d_, root_, &root_return, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i) Consider(children[i], false);
      if (children) XFree(children);
    }
  }
  int timeout = 250;
  if (movie_ < 0 && restart_at_ > 0) timeout = std::max(1, static_cast<int>((restart_at_ - now) * 1000));
  if (!grabbed_ && frame.OwnWindow() && !interactive_) timeout = 50;
  return timeout;
}

void Player::Stop(Frame& frame) {
  EndDescendants(GraceMs);
  if (shield_ != 0 && !own_window_) XDestroyWindow(d_, shield_);
  frame.SetStatus(status_);
}

int Player::Run() {
  const uint8_t* r = request_.Record;
  interactive_ = r[SaverInteractive] != 0;
  projector_ = request_.Folder + "/" + RecordText(r + SaverExeName, SaverExeNameWidth);
  runner_ = ChooseRunner(projector_, std::getenv("LUMIVERT_RUNNER"), ReadRecordedRunner(request_.Folder));

  FrameRequest frame_request;
  frame_request.Display = request_.Display;
  frame_request.Window = request_.Window;
  frame_request.Root = request_.Root;
  frame_request.FullScreen = true;
  frame_request.Title = RecordText(r + SaverName, SaverNameWidth);
  frame_request.OwnEvents = KeyPressMask | ButtonPressMask | PointerMotionMask;
  frame_request.HostEvents = request_.Window == 0 && request_.Root ? SubstructureNotifyMask : 0;
  frame_request.AwaitHostSize = true;
  frame_request.Who = "the screensaver";
  if (runner_.Kind == RunnerKind::Unavailable) frame_request.NoDisplay = runner_.Problem;
  Frame frame;
  return frame.Run(frame_request, *this);
}

}  // namespace

int PlayMovie(const PlayRequest& request) {
  Player player(request);
  return player.Run();
}

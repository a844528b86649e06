/*
 * Starts a screensaver once the session has been idle for a set delay, and can also report on or
 * stop the instance that does so. Run claims an X selection as a lock for the display, then sits
 * in one poll loop that a signal pipe, the X connection, the settings folder, the session bus and
 * the idle source can wake. An idle event sets pending_ and goes through Consider and WhyNotNow
 * before StartSaver spawns the child. The child's pid is kept twice, in the object and in a
 * global, because the handler for a lost display cannot reach the object.
 */
#include "programs/idle_starter/starter.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "programs/common/idle_desktop.h"
#include "programs/common/idle_settings.h"
#include "programs/idle_starter/bus.h"
#include "programs/idle_starter/hosts.h"
#include "programs/idle_starter/idle_watch.h"
#include "programs/idle_starter/inhibitors.h"

extern char** environ;

namespace {

// While the user stays idle but the screensaver may not start (an
// application inhibits idle, a host runs), how often that is asked again.
constexpr int RecheckMs = 10000;
// A screensaver that ends sooner than this with a failure could not play.
constexpr int64_t QuickEndMs = 5000;
// How long EndSaver waits after SIGTERM before it sends SIGKILL. The main loop stands still during
// that wait.
constexpr int EndGraceMs = 5000;

// OnSignal writes to the second end and the main loop polls the first, so a signal that arrives
// just before poll still wakes it.
int SignalPipe[2] = {-1, -1};
volatile sig_atomic_t EndAsked = 0;
// The screensaver the starter started, for the end of a lost display.
volatile pid_t SaverForExit = -1;

// Every handled signal but SIGCHLD asks for the end. The byte only wakes the loop and its value is
// not looked at, so a write that fails on a full pipe loses nothing: the bytes already there wake
// it as well.
void OnSignal(int number) {
  int saved = errno;
  if (number != SIGCHLD) EndAsked = 1;
  char byte = static_cast<char>(number);
  ssize_t ignored = write(SignalPipe[1], &byte, 1);
  (void)ignored;
  // The handler may interrupt code between a failed call and its look at errno, so write must not
  // leave its own value there.
  errno = saved;
}

// The monotonic clock keeps deadlines right when the wall clock is set.
int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Say(const std::string& text) {
  std::fprintf(stderr, "lumivert-idle-starter: %s\n", text.c_str());
  std::fflush(stderr);
}

// The screen number is part of the name, so screen 0 gives _LUMIVERT_IDLE_STARTER_S0 and each
// screen has a lock of its own.
std::string SelectionName(Display* x) { return "_LUMIVERT_IDLE_STARTER_S" + std::to_string(DefaultScreen(x)); }

// The window of the starter that runs on this display, or None.
Window RunningStarter(Display* x) { return XGetSelectionOwner(x, XInternAtom(x, SelectionName(x).c_str(), False)); }

std::string SessionText(const DesktopSession& s) {
  std::string desktop = s.Family == DesktopFamily::Gnome ? "GNOME"
                        : s.Family == DesktopFamily::Kde ? "KDE Plasma"
                        : s.Family == DesktopFamily::Mate ? "MATE"
                                                         : "a desktop";
  if (s.Family == DesktopFamily::Other && !s.Names.empty()) desktop = s.Names;
  if (s.Family == DesktopFamily::Other && s.Names.empty()) desktop = "a session without a named desktop";
  return desktop + (s.Wayland ? " on Wayland" : " on X11");
}

// The state of one run. Run and Report are alternatives on a fresh object: Report asks the same
// questions as Run but claims no selection and starts nothing.
class Starter {
 public:
  int Run();
  int Report();

 private:
  bool Open(bool watching, std::string* why);
  bool LoadSettings(std::string* why);
  void ChooseDelay(bool ask_desktop);
  void FollowDesktopDelay();
  void HandleBus();
  void HandleDisplay();
  void HandleSignals();
  void HandleSettingsChange();
  void Consider();
  std::string WhyNotNow();
  void StartSaver();
  void EndSaver();
  void Reap();
  bool SaverRuns() const { return saver_pid_ > 0; }

  DesktopSession session_;
  Display* x_ = nullptr;
  // Owns the selection and receives the stop message; it is never mapped.
  Window own_ = None;
  Atom stop_atom_ = None;
  std::unique_ptr<SessionBus> bus_;
  std::string bus_problem_;
  std::unique_ptr<IdleWatch> watch_;
  std::unique_ptr<Inhibitors> inhibitors_;
  std::string settings_path_;
  IdleSettings settings_;
  int inotify_ = -1;
  BlankDelay blank_;
  // 0 means the desktop was not asked yet, which makes ChooseDelay ask whatever its argument.
  int64_t blank_asked_at_ = 0;
  int delay_seconds_ = 0;
  bool delay_is_default_ = true;

  bool pending_ = false;  // the user is idle past the delay; the screensaver did not start yet
  // On the NowMs clock; it counts only while pending_ is set.
  int64_t recheck_at_ = 0;
  std::string said_why_;  // what was said about the last refusal
  pid_t saver_pid_ = -1;
  std::string saver_path_;
  int64_t saver_started_ = 0;
  bool done_ = false;
  int status_ = 0;
};

// Only a missing display is an error, and only when watching; Report goes on with x_ null. Without
// a bus, bus_ stays null and bus_problem_ keeps the reason for later messages.
bool Starter::Open(bool watching, std::string* why) {
  session_ = CurrentSession();
  x_ = XOpenDisplay(nullptr);
  if (x_ == nullptr && watching) {
    *why = "no X display can be opened (DISPLAY): the screensaver shows through X11, or XWayland under Wayland";
    return false;
  }
  bus_ = std::make_unique<SessionBus>();
  if (!bus_->Connect(&bus_problem_)) bus_.reset();
  settings_path_ = IdleSettingsPath();
  return true;
}

bool Starter::LoadSettings(std::string* why) {
  bool exists = false;
  // Read into a local first, so a failed reading leaves the settings in use untouched.
  IdleSettings read;
  std::string error;
  if (settings_path_.empty()) {
    *why = "no home folder is known (HOME)";
    return false;
  }
  if (!ReadIdleSettings(settings_path_, &read, &exists, &error)) {
    *why = error;
    return false;
  }
  if (!exists) {
    *why = "no Lumivert screensaver is installed for this user (" + settings_path_ + " is not there)";
    return false;
  }
  settings_ = read;
  return true;
}

void Starter::ChooseDelay(bool ask_desktop) {
  // Without ask_desktop the last answer is used again, so a change of the settings file does not
  // question the desktop anew.
  if (ask_desktop || blank_asked_at_ == 0) {
    blank_ = DesktopBlankDelay(session_, x_);
    blank_asked_at_ = NowMs();
  }
  // A delay of zero or less in the settings stands for the default, which is worked out from the
  // desktop's blank delay.
  delay_is_default_ = settings_.DelaySeconds <= 0;
  delay_seconds_ = delay_is_default_ ? DefaultIdleDelay(blank_.Seconds) : settings_.DelaySeconds;
}

// The desktop's blank delay changed (GNOME's settings said so, or the X
// server's timeout is another now): a default delay follows it.
void Starter::FollowDesktopDelay() {
  if (!delay_is_default_ || watch_ == nullptr) return;
  int old = delay_seconds_;
  ChooseDelay(true);
  // This can run on every pass of the main loop, so an unchanged delay must neither arm the watch
  // again nor drop a pending start.
  if (delay_seconds_ == old) return;
  Say("the desktop's blank delay is now " + (blank_.Seconds > 0 ? DurationText(blank_.Seconds) : "none") +
      ": it starts after " + DurationText(delay_seconds_));
  watch_->Arm(static_cast<int64_t>(delay_seconds_) * 1000);
  pending_ = false;
}

// Returns an empty text when the screensaver may start. The first obstacle found is the one told,
// and all are looked at afresh on each call, so a program removed or a host started since the last
// call counts.
std::string Starter::WhyNotNow() {
  if (settings_.Plays.empty()) return "no screensaver is chosen to play (the settings window of one chooses it)";
  if (access(settings_.Plays.c_str(), X_OK) != 0) {
    return settings_.Plays + " cannot be started (" + std::strerror(errno) + ")";
  }
  RunningHost host = FindRunningHost(x_, bus_.get(), settings_.Plays);
  // A host that runs without listing this screensaver does not hold it back.
  if (host.HasSaver) return host.Name + " runs and plays the screensaver itself";
  std::string inhibitor = inhibitors_ != nullptr ? inhibitors_->Inhibitor() : "";
  if (!inhibitor.empty()) return "the session is kept from going idle by " + inhibitor;
  return "";
}

// The path is used as it stands, without a search of PATH. When the spawn fails saver_pid_ stays
// -1, and as Consider has already cleared pending_, the next try comes with the next idle event.
void Starter::StartSaver() {
  const char* argv[] = {settings_.Plays.c_str(), "-s", nullptr};
  pid_t pid = -1;
  int error = posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (error != 0) {
    Say(settings_.Plays + ": cannot be started (" + std::strerror(error) + ")");
    return;
  }
  saver_pid_ = pid;
  SaverForExit = pid;
  // Kept apart from settings_.Plays, which may change while this one still runs and would then put
  // the wrong name into Reap's message.
  saver_path_ = settings_.Plays;
  saver_started_ = NowMs();
  Say("the session was idle for " + DurationText(delay_seconds_) + ": started " + saver_path_ + " -s");
}

// Returns only when the child is gone. It looks every 50 ms, at most about 100 times within the
// 5000 ms of grace unless signals cut the sleeps short, then kills the child and waits for it
// without a limit.
void Starter::EndSaver() {
  if (!SaverRuns()) return;
  kill(saver_pid_, SIGTERM);
  int64_t end = NowMs() + EndGraceMs;
  int status = 0;
  while (NowMs() < end) {
    pid_t r = waitpid(saver_pid_, &status, WNOHANG);
    // An error other than EINTR means there is no such child to wait for, so it counts as ended.
    if (r == saver_pid_ || (r < 0 && errno != EINTR)) {
      saver_pid_ = -1;
  SaverForExit = -1;
      return;
    }
    usleep(50000);
  }
  kill(saver_pid_, SIGKILL);
  waitpid(saver_pid_, &status, 0);
  saver_pid_ = -1;
  SaverForExit = -1;
}

// Called on every pass and not only after SIGCHLD, since several signals may arrive as one.
// WNOHANG keeps it from blocking while the child still runs.
void Starter::Reap() {
  if (!SaverRuns()) return;
  int status = 0;
  pid_t r = waitpid(saver_pid_, &status, WNOHANG);
  if (r != saver_pid_) return;
  saver_pid_ = -1;
  SaverForExit = -1;
  bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  // Exit status 1 after 300 ms is reported; the same status after 6000 ms is not.
  if (failed && NowMs() - saver_started_ < QuickEndMs) {
    Say(saver_path_ + " ended at once (" +
        (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                           : "signal " + std::to_string(WTERMSIG(status))) +
        "); it is started again after the user is back and idle again");
  }
}

// Settles a pending start: it is dropped when a screensaver already runs, used up when one is
// started, or kept with a new recheck time when something is in the way.
void Starter::Consider() {
  if (SaverRuns()) {
    pending_ = false;
    return;
  }
  std::string why = WhyNotNow();
  if (why.empty()) {
    said_why_.clear();
    pending_ = false;
    StartSaver();
    return;
  }
  // The question comes back every 10 seconds, so the same reason is said only once until it
  // changes or the user returns.
  if (why != said_why_) Say("the session is idle, but the screensaver does not start: " + why);
  said_why_ = why;
  recheck_at_ = NowMs() + RecheckMs;
}

void Starter::HandleSignals() {
  char bytes[64];
  // Emptied until the non-blocking read fails; a byte left behind would make the next poll return
  // at once.
  while (read(SignalPipe[0], bytes, sizeof bytes) > 0) {
  }
  Reap();
  if (EndAsked) done_ = true;
}

void Starter::HandleDisplay() {
  while (x_ != nullptr && XPending(x_) > 0) {
    XEvent e;
    XNextEvent(x_, &e);
    // The server sends this when another client takes the selection, which is how a starter that
    // lost the display learns of it.
    if (e.type == SelectionClear && e.xselectionclear.window == own_) {
      Say("another idle starter took over this display");
      done_ = true;
    } else if (e.type == ClientMessage && e.xclient.window == own_ && e.xclient.message_type == stop_atom_) {
      Say("asked to end (--stop)");
      done_ = true;
    }
  }
}

void Starter::HandleBus() {
  if (bus_ == nullptr) return;
  if (!bus_->Pump()) {
    Say("the session bus went away");
    bus_.reset();
    // WhyNotNow takes a null inhibitors_ as nothing keeping the session from idle.
    if (inhibitors_ != nullptr) inhibitors_.reset();
    return;
  }
  while (DBusMessage* m = bus_->Next()) {
    // GNOME's settings are kept by dconf, which tells every change.
    bool dconf = bus_->Calls().message_is_signal(m, "ca.desrt.dconf.Writer", "Notify");
    // The inhibitors see each message first, and the idle watch gets only what they did not take.
    bool taken = inhibitors_ != nullptr && inhibitors_->HandleMessage(m);
    if (!taken && watch_ != nullptr) watch_->BusMessage(m);
    bus_->Done(m);
    if (dconf) FollowDesktopDelay();
  }
}

// The folder is watched, so a change to any file in it leads here. The events themselves are
// thrown away and the settings file is simply read again.
void Starter::HandleSettingsChange() {
  char buffer[4096];
  bool changed = false;
  ssize_t n;
  while ((n = read(inotify_, buffer, sizeof buffer)) > 0) changed = true;
  if (!changed) return;
  std::string why;
  int old_delay = delay_seconds_;
  if (!LoadSettings(&why)) {
    // A file that is there but cannot be read, perhaps half written, keeps the old settings in
    // force; only a missing file ends the starter.
    bool exists = access(settings_path_.c_str(), F_OK) == 0;
    if (!exists) {
      Say("its settings file went (the last Lumivert screensaver was uninstalled): it ends");
      done_ = true;
    }
    return;
  }
  ChooseDelay(false);
  // The watch is armed anew only for a new delay. Another choice of screensaver needs nothing
  // here, as WhyNotNow and StartSaver read settings_ when they run.
  if (delay_seconds_ != old_delay && watch_ != nullptr) {
    Say("the delay is now " + DurationText(delay_seconds_));
    watch_->Arm(static_cast<int64_t>(delay_seconds_) * 1000);
    pending_ = false;
  }
}

int Starter::Run() {
  std::string why;
  if (!Open(true, &why)) {
    Say(why);
    return 1;
  }
  // The settings' folder is watched before the settings are read: a change
  // made just as the starter starts (a new delay set the moment it was
  // armed) is seen, not lost until the next one.
  std::string folder = settings_path_.substr(0, settings_path_.rfind('/'));
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ >= 0 && !folder.empty()) {
    // Watching the folder rather than the file also catches a file replaced by a rename, where a
    // watch on the file would stay with the old one.
    inotify_add_watch(inotify_, folder.c_str(),
                      IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF);
  }
  if (!LoadSettings(&why)) {
    Say(why);
    return 1;
  }
  // One starter per display: the selection says which.
  Atom selection = XInternAtom(x_, SelectionName(x_).c_str(), False);
  if (XGetSelectionOwner(x_, selection) != None) {
    Say("an idle starter already runs on this display");
    return 0;
  }
  XSetWindowAttributes attributes{};
  own_ = XCreateWindow(x_, DefaultRootWindow(x_), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
  XStoreName(x_, own_, IdleStarterProgramName);
  // Xlib takes format 32 data as an array of long, even where long has 64 bits.
  long pid = getpid();
  XChangeProperty(x_, own_, XInternAtom(x_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  stop_atom_ = XInternAtom(x_, "_LUMIVERT_IDLE_STARTER_STOP", False);
  XSetSelectionOwner(x_, selection, own_, CurrentTime);
  // Two starters can both pass the first check, so the owner is asked again after the claim. If
  // the other claims later still, SelectionClear ends this one.
  if (XGetSelectionOwner(x_, selection) != own_) {
    Say("an idle starter already runs on this display");
    return 0;
  }

  ChooseDelay(true);
  watch_ = ChooseIdleWatch(session_, bus_.get(), x_, &why);
  if (watch_ == nullptr) {
    Say("the session's idle time cannot be had here (" + SessionText(session_) + "): " + why +
        (bus_ == nullptr ? "; " + bus_problem_ : ""));
    return 1;
  }
  inhibitors_ = std::make_unique<Inhibitors>(
      bus_.get(), session_, [this] { ResetX11IdleTime(x_); }, [this] { return SaverRuns(); });
  inhibitors_->Serve();
  if (bus_ != nullptr && (session_.Family == DesktopFamily::Gnome || session_.Family == DesktopFamily::Mate)) {
    // The trailing slash of arg0path makes the rule match every path below that folder.
    bus_->AddMatch(std::string("type='signal',interface='ca.desrt.dconf.Writer',member='Notify',arg0path='") +
                   (session_.Family == DesktopFamily::Gnome ? "/org/gnome/desktop/session/" : "/org/mate/session/") +
                   "'");
  }
  watch_->Arm(static_cast<int64_t>(delay_seconds_) * 1000);
  Say("watches " + watch_->Name() + "; plays " + (settings_.Plays.empty() ? "nothing" : settings_.Plays) +
      " after " + DurationText(delay_seconds_) + " idle" +
      (inhibitors_->Serving() ? "; serves org.freedesktop.ScreenSaver" : ""));

  // The pipe must exist before the handlers are set, because OnSignal writes to it.
  if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction action{};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaction(s, &action, nullptr);
  // Writing to a closed connection then fails with an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  XSelectInput(x_, own_, 0);
  XFlush(x_);

  while (!done_) {
    int timeout = watch_->WaitMs();
    // Shortens the wait and never lengthens it: from -1, which is no limit, 10000 gives 10000 and
    // then 1000 gives 1000. A time already past becomes 0, since poll would take a negative one as
    // forever.
    auto sooner = [&timeout](int64_t ms) {
      if (ms < 0) ms = 0;
      if (timeout < 0 || ms < timeout) timeout = static_cast<int>(ms);
    };
    if (pending_ && !SaverRuns()) sooner(recheck_at_ - NowMs());
    if (SaverRuns()) sooner(1000);
    pollfd fds[5];
    int count = 0;
    fds[count++] = {SignalPipe[0], POLLIN, 0};
    fds[count++] = {ConnectionNumber(x_), POLLIN, 0};
    if (inotify_ >= 0) fds[count++] = {inotify_, POLLIN, 0};
    if (bus_ != nullptr && bus_->Fd() >= 0) fds[count++] = {bus_->Fd(), POLLIN, 0};
    if (watch_->Fd() >= 0) fds[count++] = {watch_->Fd(), POLLIN, 0};
    // Events already read into a library's queue no longer make the descriptor readable, so poll
    // would sleep while they wait.
    bool queued = XPending(x_) > 0 || (bus_ != nullptr && bus_->HasQueued());
    if (!queued) poll(fds, static_cast<nfds_t>(count), timeout);
    HandleSignals();
    HandleDisplay();
    HandleBus();
    if (inotify_ >= 0) HandleSettingsChange();
    if (done_) break;
    std::string lost;
    if (watch_->Lost(&lost)) {
      // The desktop's source went (a compositor restarted without it): ask again.
      std::unique_ptr<IdleWatch> next = ChooseIdleWatch(session_, bus_.get(), x_, &why);
      if (next == nullptr) {
        Say(lost + ", and nothing else tells the idle time: it ends");
        status_ = 1;
        break;
      }
      Say(lost + "; watches " + next->Name() + " now");
      watch_ = std::move(next);
      watch_->Arm(static_cast<int64_t>(delay_seconds_) * 1000);
    }
    // No change signal is subscribed to for these sessions, so the blank delay is asked on each
    // pass.
    if (session_.Family == DesktopFamily::Other && !session_.Wayland) FollowDesktopDelay();
    for (IdleEvent e = watch_->Step(); e != IdleEvent::Nothing; e = watch_->Step()) {
      if (e == IdleEvent::Idle) {
        pending_ = true;
        Consider();
      } else {
        pending_ = false;
        said_why_.clear();
        // Under Wayland the screensaver's window, which the compositor does
        // not manage, gets no keyboard: the desktop's word that the user is
        // back ends it.
        if (session_.Wayland && SaverRuns()) {
          Say("the user is back: the screensaver ends");
          EndSaver();
        }
        FollowDesktopDelay();
      }
    }
    // Consider moves recheck_at_ forward at each refusal, so this asks once per interval however
    // often the loop wakes.
    if (pending_ && !SaverRuns() && NowMs() >= recheck_at_) Consider();
  }
  // Whichever way the loop was left, the child does not outlive the starter.
  EndSaver();
  return status_;
}

// Failures are printed rather than ending the report, so each line must cope with a null display,
// a null bus and settings that were not loaded.
int Starter::Report() {
  std::string why;
  Open(false, &why);
  bool loaded = LoadSettings(&why);
  ChooseDelay(true);
  std::printf("Lumivert idle starter\n");
  std::printf("Session:         %s\n", SessionText(session_).c_str());
  std::printf("Session bus:     %s\n", bus_ != nullptr ? "reached" : bus_problem_.c_str());
  std::string watch_why;
  std::unique_ptr<IdleWatch> watch = ChooseIdleWatch(session_, bus_.get(), x_, &watch_why);
  std::printf("Idle time from:  %s\n", watch != nullptr ? watch->Name().c_str() : ("nothing: " + watch_why).c_str());
  std::printf("Desktop blanks:  %s\n", blank_.Seconds > 0 ? ("after " + DurationText(blank_.Seconds) + ", " + blank_.From).c_str()
                                                          : blank_.From.empty() ? "cannot be told"
                                                                                : ("never, " + blank_.From).c_str());
  std::printf("Starts after:    %s (%s)\n", DurationText(delay_seconds_).c_str(),
              delay_is_default_ ? "a little under the desktop's blank delay" : "chosen in a screensaver's settings window");
  std::printf("Settings:        %s%s\n", settings_path_.c_str(), loaded ? "" : (" (" + why + ")").c_str());
  std::printf("Plays:           %s\n", !loaded ? "nothing" : settings_.Plays.empty() ? "nothing (none is chosen)"
                                                                                      : settings_.Plays.c_str());
  for (const std::string& saver : settings_.Savers) std::printf("Serves:          %s\n", saver.c_str());
  RunningHost host = FindRunningHost(x_, bus_.get(), settings_.Plays);
  std::printf("Screensaver host: %s\n", host.Name.empty() ? "none runs"
                                       : (host.Name + (host.HasSaver ? ", which lists the screensaver" : ", which does not list the screensaver")).c_str());
  // Serve is not called, so this object only answers the question and needs no callbacks.
  Inhibitors inhibitors(bus_.get(), session_, nullptr, nullptr);
  std::string inhibitor = inhibitors.Inhibitor();
  std::printf("Kept from idle:  %s\n", inhibitor.empty() ? "no" : ("by " + inhibitor).c_str());
  std::printf("Runs here:       %s\n", x_ == nullptr ? "cannot be told without a display"
                                       : RunningStarter(x_) != None ? "yes" : "no");
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int RunIdleStarter() {
  // A display that goes (the session ended) ends the starter and its screensaver.
  XSetIOErrorHandler([](Display*) -> int {
    Say("the display went away");
    // The test matters: kill with -1 would signal every process this user may signal.
    if (SaverForExit > 0) kill(SaverForExit, SIGTERM);
    // Leaves at once, without destructors that might use the dead connection.
    _exit(0);
  });
  Starter starter;
  return starter.Run();
}

int PrintIdleStarterStatus() {
  Starter starter;
  return starter.Report();
}

int StopIdleStarter() {
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) {
    std::fprintf(stderr, "lumivert-idle-starter: no X display can be opened (DISPLAY)\n");
    return 1;
  }
  Window running = RunningStarter(x);
  if (running != None) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = running;
    e.xclient.message_type = XInternAtom(x, "_LUMIVERT_IDLE_STARTER_STOP", False);
    e.xclient.format = 32;
    // With an empty event mask the event goes to the client that created the window, whatever that
    // client selected.
    XSendEvent(x, running, False, NoEventMask, &e);
    XSync(x, False);
  }
  XCloseDisplay(x);
  return 0;
}

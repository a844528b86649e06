#include "programs/idle_starter/idle_watch.h"

namespace {

// While the user is idle past the delay, how often the time is asked again,
// to see the user come back.
constexpr int ReturnPollMs = 1000;
// The longest wait before the time is asked again in any case (another
// program may have reset the counter).
constexpr int LongestWaitMs = 60000;

}  // namespace

bool PolledIdleWatch::Arm(int64_t delay_ms) {
  delay_ = delay_ms;
  reported_ = false;
  last_ = 0;
  return true;
}

int PolledIdleWatch::WaitMs() {
  if (reported_) return ReturnPollMs;
  int64_t left = delay_ - last_;
  if (left < 10) left = 10;
  return left > LongestWaitMs ? LongestWaitMs : static_cast<int>(left);
}

IdleEvent PolledIdleWatch::Step() {
  int64_t idle = 0;
  if (!ask_(&idle)) {
    ++failures_;
    return IdleEvent::Nothing;
  }
  failures_ = 0;
  IdleEvent event = IdleEvent::Nothing;
  if (!reported_ && idle >= delay_) {
    reported_ = true;
    event = IdleEvent::Idle;
  } else if (reported_ && idle < last_) {
    reported_ = false;
    event = IdleEvent::Active;
  }
  last_ = idle;
  return event;
}

bool PolledIdleWatch::Lost(std::string* why) {
  if (failures_ < 3) return false;
  *why = name_ + " stopped answering";
  return true;
}

std::unique_ptr<IdleWatch> ChooseIdleWatch(const DesktopSession& session, SessionBus* bus, Display* x,
                                           std::string* why) {
  std::string tried;
  auto note = [&tried](const std::string& reason) { tried += (tried.empty() ? "" : "; ") + reason; };
  std::string reason;
  std::unique_ptr<IdleWatch> watch;
  if (session.Family == DesktopFamily::Gnome && (watch = MutterIdleWatch(bus, &reason))) return watch;
  if (session.Family == DesktopFamily::Gnome) note(reason);
  if (session.Family == DesktopFamily::Kde && (watch = KdeIdleWatch(bus, &reason))) return watch;
  if (session.Family == DesktopFamily::Kde) note(reason);
  if (session.Wayland) {
    if ((watch = WaylandIdleWatch(&reason))) return watch;
    note(reason);
    // Under Wayland the X server (XWayland) sees only the input of X11
    // programs: its counter says nothing about the session.
    *why = tried;
    return nullptr;
  }
  if ((watch = X11IdleWatch(x, &reason))) return watch;
  note(reason);
  *why = tried;
  return nullptr;
}

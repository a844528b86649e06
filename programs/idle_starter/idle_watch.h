// The session's idle time, asked for the way each desktop answers:
//   GNOME (X11 and Wayland)  org.gnome.Mutter.IdleMonitor: an idle watch and a
//                            user-active watch, which the compositor fires;
//   KDE Plasma on X11        org.freedesktop.ScreenSaver GetSessionIdleTime;
//   Wayland compositors      the ext-idle-notify-v1 protocol (wlroots, KWin);
//   any other X11 session    the X server's MIT-SCREEN-SAVER idle counter.
//
// A watch is armed with the delay; it then reports Idle once the user has
// been idle that long, and Active once the user is back, again and again.
#pragma once

// The X display, as Xlib declares it (its header's macros stay out of here).
typedef struct _XDisplay Display;
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "programs/common/idle_desktop.h"
#include "programs/idle_starter/bus.h"

enum class IdleEvent { Nothing, Idle, Active };

class IdleWatch {
 public:
  virtual ~IdleWatch() = default;
  // What it asks, as the user would look it up.
  virtual std::string Name() const = 0;
  // Starts watching for this much idle time (again, when it was armed before).
  virtual bool Arm(int64_t delay_ms) = 0;
  // A descriptor to wait on besides the bus and the display (-1: none).
  virtual int Fd() const { return -1; }
  // How long the loop may wait before Step has something to look at (-1: until a descriptor is ready).
  virtual int WaitMs() = 0;
  // What happened since the last call.
  virtual IdleEvent Step() = 0;
  // A message from the session bus (the watch takes what is its own).
  virtual void BusMessage(DBusMessage*) {}
  // The source went away or stopped answering: *why says how.
  virtual bool Lost(std::string* why) { (void)why; return false; }
};

// A watch over an idle time that is asked for again and again: the X
// server's counter, KDE's GetSessionIdleTime. `ask` gives the idle time in
// milliseconds, false when it cannot be had; three such answers in a row
// and the source counts as lost.
class PolledIdleWatch final : public IdleWatch {
 public:
  using Ask = std::function<bool(int64_t* idle_ms)>;
  PolledIdleWatch(std::string name, Ask ask) : name_(std::move(name)), ask_(std::move(ask)) {}
  std::string Name() const override { return name_; }
  bool Arm(int64_t delay_ms) override;
  int WaitMs() override;
  IdleEvent Step() override;
  bool Lost(std::string* why) override;

 private:
  std::string name_;
  Ask ask_;
  int64_t delay_ = 0;
  int64_t last_ = 0;
  bool reported_ = false;  // Idle was reported; Active comes when the time falls
  int failures_ = 0;
};

// The watches this session can have, in the desktop's own order; the first
// that answers is taken. Null with *why when none does.
std::unique_ptr<IdleWatch> ChooseIdleWatch(const DesktopSession& session, SessionBus* bus, Display* x,
                                           std::string* why);

// Each watch, for ChooseIdleWatch and the tests; null with *why when the
// session does not offer it.
std::unique_ptr<IdleWatch> MutterIdleWatch(SessionBus* bus, std::string* why);
std::unique_ptr<IdleWatch> KdeIdleWatch(SessionBus* bus, std::string* why);
std::unique_ptr<IdleWatch> WaylandIdleWatch(std::string* why);
std::unique_ptr<IdleWatch> X11IdleWatch(Display* x, std::string* why);

// Tells the X server the user is active (SimulateUserActivity from an
// application): its idle counter and its own blanking start again.
void ResetX11IdleTime(Display* x);

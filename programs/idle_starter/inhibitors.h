// Whether an application keeps the session from going idle (a video player
// while it plays, a presentation), asked where each desktop keeps it:
//   GNOME     org.gnome.SessionManager IsInhibited with the idle flag (8),
//             which holds GNOME's inhibitors and, through the desktop's
//             proxy, org.freedesktop.ScreenSaver's;
//   KDE       org.kde.Solid.PowerManagement.PolicyAgent HasInhibition with
//             ChangeScreenSettings (4), where KDE's org.freedesktop.ScreenSaver
//             puts them;
//   elsewhere org.freedesktop.ScreenSaver itself, which the starter serves
//             when the session has no such service: Inhibit, UnInhibit,
//             SimulateUserActivity, GetActive. An application's inhibitors end
//             with its connection to the bus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programs/common/idle_desktop.h"
#include "programs/idle_starter/bus.h"

class Inhibitors {
 public:
  // `activity`: an application said the user is active (SimulateUserActivity).
  // `active`: whether a screensaver plays now (GetActive).
  Inhibitors(SessionBus* bus, const DesktopSession& session, std::function<void()> activity,
             std::function<bool()> active);

  // Takes org.freedesktop.ScreenSaver on a session that has no such service
  // (not on GNOME, KDE, MATE, Xfce, Cinnamon or LXQt, whose own comes up with
  // the session); a service of the desktop may take it over later.
  void Serve();
  bool Serving() const { return serving_; }

  // Handles a message that is for the service; false when it is not.
  bool HandleMessage(DBusMessage* message);

  // "" when nothing keeps the session from going idle; else who does.
  std::string Inhibitor();

 private:
  struct Held {
    uint32_t Cookie;
    std::string Owner;  // the application's unique bus name
    std::string Application;
    std::string Reason;
  };
  void Reply(DBusMessage* call, int type, const void* value);

  SessionBus* bus_;
  DesktopSession session_;
  std::function<void()> activity_;
  std::function<bool()> active_;
  bool serving_ = false;
  uint32_t next_cookie_ = 1;
  std::vector<Held> held_;
};

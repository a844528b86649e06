#include "programs/saverlib/linux/session.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "programs/saverlib/linux/processes.h"

namespace {

int Pipe[2] = {-1, -1};
volatile sig_atomic_t Ended = 0;
volatile sig_atomic_t ChildEnded = 0;

void OnSignal(int signal_number) {
  int saved = errno;
  if (signal_number == SIGCHLD) {
    ChildEnded = 1;
  } else {
    Ended = 1;
  }
  char c = 0;
  ssize_t ignored = write(Pipe[1], &c, 1);
  (void)ignored;
  errno = saved;
}

// A window can vanish between an event and the request that answers it:
// such errors are expected and harmless.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The display is gone (the X server ended): nobody can see the movie any
// more, so it ends with everything it started.
int LostDisplay(Display*) {
  EndDescendants(1000);
  _exit(1);
}

}  // namespace

Display* OpenSaverDisplay(const std::string& name) {
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(LostDisplay);
  return XOpenDisplay(name.empty() ? nullptr : name.c_str());
}

int SaverSignalPipe() {
  if (Pipe[0] >= 0) return Pipe[0];
  if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaction(s, &action, nullptr);
  return Pipe[0];
}

SaverSignals TakeSaverSignals() {
  char drain[64];
  while (Pipe[0] >= 0 && read(Pipe[0], drain, sizeof drain) > 0) {
  }
  SaverSignals s;
  s.End = Ended != 0;
  s.Child = ChildEnded != 0;
  ChildEnded = 0;
  return s;
}

void WaitForDisplayOrSignal(Display* display, int timeout_ms) {
  if (XPending(display) > 0) return;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {SaverSignalPipe(), POLLIN, 0}};
  poll(fds, 2, timeout_ms);
}

double SaverClock() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

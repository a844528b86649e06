// The one frame of the screensaver's windows, as a collection of screensaver
// hacks gives all of them one framework. The frame opens the display (see
// session.h), chooses the window that the mode draws in, and runs the one
// event loop, which waits on the display and on the signals by which a host
// ends a hack (SIGTERM, SIGINT, SIGHUP) and on a child's end. A mode (the
// movie, the preview, the settings window) is a few callbacks on it.
//
// The window is, in this order of choice: the host's (-window-id,
// XSCREENSAVER_WINDOW); the screen's root (--root without a host's window);
// else one of the saver's own, full screen above everything or small and
// managed as any window. The loop ends when the mode ends it, a signal ends
// the saver, the host's window is destroyed, or the user closes the saver's
// own small window.
//
// A mode whose window a toolkit makes (the settings window, FLTK's) has the
// display and its events read by the toolkit: the frame sees that the
// display can be opened, and its loop waits by the mode's Wait, which
// watches the signals' pipe beside the display.
#pragma once

#include <X11/Xlib.h>
#include <string>

enum class FrameTarget {
  Host,        // the host's window
  Root,        // the screen's root window
  FullScreen,  // the saver's own, over the whole screen, unmanaged
  Small,       // the saver's own, as large as the mode asks, managed
  Toolkit,     // the mode's toolkit's, belonging to the host's window when one is given
};

struct FrameRequest {
  std::string Display;       // "" = $DISPLAY
  unsigned long Window = 0;  // the host's window; 0 = none
  bool Root = false;         // without a host's window: the root (else an own window)
  bool FullScreen = false;   // the own window: full screen (else small)
  bool Toolkit = false;      // the mode's toolkit makes the window and reads the display
  int Width = 0, Height = 0; // the small window's size at 1x (made at the desktop's scale)
  std::string Title;         // the own window's name
  // Events the mode needs of its window beyond the frame's own (exposures
  // and the window's structure): of an own window, and of the host's or root.
  long OwnEvents = 0;
  long HostEvents = 0;
  // A host may give its window a size only after it started the saver
  // (mate-screensaver-preferences' preview starts at 1 x 1), and a mode may
  // take the size once (the movie's desktop): a moment is given for a real
  // one before the mode starts.
  bool AwaitHostSize = false;
  std::string Who;           // "the preview": who needs the display, in the messages
  std::string NoDisplay;     // the message without a display, when not the usual one
};

class Frame;

// What a mode gives the frame. Every callback may end the loop (Frame::End).
class FrameMode {
 public:
  virtual ~FrameMode() = default;
  // The window is chosen (and an own window shown); false ends the run.
  virtual bool Start(Frame&) { return true; }
  // Every event of the display, after the frame has taken what it needs.
  virtual void Event(Frame&, XEvent&) {}
  // The window's size changed (Frame::Width, Height are the new one).
  virtual void Resized(Frame&) {}
  // The window needs drawing: uncovered, or its size changed.
  virtual void Draw(Frame&) {}
  // A child process ended (SIGCHLD); the mode reaps it.
  virtual void ChildEnded(Frame&) {}
  // A toolkit's mode: waits for and handles what arrives on the display or
  // on signal_pipe, the signals' pipe, which the frame reads after.
  virtual void Wait(Frame&, int /*signal_pipe*/) {}
  // Once each turn of the loop, after the events and signals; returns the
  // longest wait in milliseconds until the next turn (-1: no limit).
  virtual int Tick(Frame&, double) { return -1; }
  // The loop has ended, the window and the display still open.
  virtual void Stop(Frame&) {}
};

class Frame {
 public:
  // Runs the mode until the loop ends; the exit status: 1 when the display
  // or the host's window cannot be had (the reason on standard error), else
  // what the mode set (SetStatus), 0 by default. A toolkit's mode has no
  // Connection(), and Target() is the host's window (0 none).
  int Run(const FrameRequest& request, FrameMode& mode);

  // Ends the loop after the current callback.
  void End() { ending_ = true; }
  bool Ending() const { return ending_; }
  void SetStatus(int status) { status_ = status; }

  Display* Connection() const { return display_; }
  Window Root() const { return root_; }
  Window Target() const { return target_; }
  FrameTarget Kind() const { return kind_; }
  bool OwnWindow() const { return kind_ == FrameTarget::FullScreen || kind_ == FrameTarget::Small; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  bool OpenTarget(const FrameRequest& request);
  void Loop(FrameMode& mode);
  void ToolkitLoop(FrameMode& mode);

  Display* display_ = nullptr;
  Window root_ = 0;
  Window target_ = 0;
  FrameTarget kind_ = FrameTarget::Host;
  int width_ = 0, height_ = 0;
  Atom close_request_ = 0;
  bool ending_ = false;
  int status_ = 0;
};

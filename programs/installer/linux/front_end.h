// How the installer speaks with its user: in the terminal it was started
// from, or, started without one (a double-click, the wizard's test run), in
// small windows. The installer's work calls these and never prints itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InstallerFrontEnd {
 public:
  virtual ~InstallerFrontEnd() = default;
  // The question, answered with the two texts; true for the first.
  virtual bool Ask(const std::string& question, const std::string& yes, const std::string& no) = 0;
  // A piece of work of `total` units begins (checking, unpacking); the
  // bar or line follows Progress until EndWork.
  virtual void BeginWork(const std::string& what, int64_t total) = 0;
  virtual void Progress(int64_t done) = 0;
  virtual void EndWork() = 0;
  // The work is done: the headline ("The screensaver is installed."), what
  // the person who got the installer needs to know (how to choose the
  // screensaver), and the details (paths, how the movie runs), which the
  // terminal form shows and the windows leave to --info and --text.
  virtual void Done(const std::string& headline, const std::vector<std::string>& for_user,
                    const std::vector<std::string>& details) = 0;
  // Done, with a button beside OK in the windows that offers more (the
  // install for all users); true when it was chosen. The terminal form
  // offers nothing: Done, and false.
  virtual bool DoneWithOffer(const std::string& headline, const std::vector<std::string>& for_user,
                             const std::vector<std::string>& details, const std::string&) {
    Done(headline, for_user, details);
    return false;
  }
  // A failure: the record's error message (may be empty) and the reason.
  virtual void Error(const std::string& message, const std::string& reason) = 0;
  // A line worth knowing that is no failure (what could not be registered).
  virtual void Note(const std::string& text) = 0;
};

// The terminal form: the question on standard output, answered on standard
// input; progress lines when standard output is a terminal; with `quiet`
// only errors and notes (on standard error) and the question, when one
// must be answered.
std::unique_ptr<InstallerFrontEnd> TerminalFrontEnd(bool quiet);

// The windows of the installer program (linked into it only). Returns null
// when no display can be opened.
using WindowFrontEndMaker = std::unique_ptr<InstallerFrontEnd> (*)(const std::string& title);

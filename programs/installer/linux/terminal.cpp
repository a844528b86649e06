// The installer's terminal form.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "programs/installer/linux/front_end.h"

namespace {

// Work smaller than this is over before a progress line could be read.
constexpr int64_t ProgressLineMinimum = 1024 * 1024;

// Changes ASCII letters only, byte by byte: the bytes of a UTF-8 letter such as "É" pass
// unchanged, so an answer must match those exactly.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Quiet silences the progress line and the closing report; questions, errors and notes still
// appear.
class Terminal : public InstallerFrontEnd {
 public:
  explicit Terminal(bool quiet) : quiet_(quiet), lines_(isatty(1) == 1) {}

  bool Ask(const std::string& question, const std::string& yes, const std::string& no) override {
    std::printf("%s [%s/%s] ", question.c_str(), yes.c_str(), no.c_str());
    std::fflush(stdout);
    char line[256];
    // End of input counts as no, so a run without anyone to answer does not agree to anything.
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
      std::printf("\n");
      return false;
    }
    std::string a = line;
    while (!a.empty() && (a.back() == '\n' || a.back() == '\r' || a.back() == ' ')) a.pop_back();
    if (a.empty()) return false;
    // With yes "Yes", the answers "y" and "YES" agree, "ye" does not. The size counts bytes, so
    // the one-letter form works only for a single-byte letter.
    return Lower(a) == Lower(yes) || (a.size() == 1 && Lower(a)[0] == Lower(yes)[0]);
  }

  void BeginWork(const std::string& what, int64_t total) override {
    what_ = what;
    total_ = total;
    // No percentage equals -1, so the Progress(0) below does draw 0%.
    shown_ = -1;
    showing_ = lines_ && !quiet_ && total >= ProgressLineMinimum;
    Progress(0);
  }

  void Progress(int64_t done) override {
    if (!showing_) return;
    int percent = total_ > 0 ? static_cast<int>(done * 100 / total_) : 100;
    if (percent > 100) percent = 100;
    // Redraws only when the whole percentage changes: of 3000000 bytes, 1000000 and 1010000 both
    // give 33.
    if (percent == shown_) return;
    shown_ = percent;
    std::printf("\r%s %3d%%", what_.c_str(), percent);
    std::fflush(stdout);
  }

  void EndWork() override {
    if (!showing_) return;
    Progress(total_);
    std::printf("\n");
    std::fflush(stdout);
    showing_ = false;
  }

  void Done(const std::string& headline, const std::vector<std::string>& for_user,
            const std::vector<std::string>& details) override {
    if (quiet_) return;
    std::printf("%s\n", headline.c_str());
    for (const std::string& d : for_user) std::printf("%s\n", d.c_str());
    for (const std::string& d : details) std::printf("%s\n", d.c_str());
  }

  void Error(const std::string& message, const std::string& reason) override {
    // Ends the open progress line first; with showing_ false, a later Progress or EndWork prints
    // nothing.
    if (showing_) std::printf("\n"), showing_ = false;
    std::fflush(stdout);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    std::fprintf(stderr, "installer: %s\n", reason.c_str());
  }

  void Note(const std::string& text) override { std::fprintf(stderr, "installer: %s\n", text.c_str()); }

 private:
  bool quiet_;
  bool lines_;
  bool showing_ = false;
  std::string what_;
  int64_t total_ = 0;
  int shown_ = -1;
};

}  // namespace

std::unique_ptr<InstallerFrontEnd> TerminalFrontEnd(bool quiet) { return std::make_unique<Terminal>(quiet); }

// How the installed screensaver runs its movie on this system, decided the
// same way by the installer (which records the choice beside the saver) and
// by the screensaver (which reads it back).
//
// The order: the LUMIVERT_RUNNER variable when it is set and not empty; else
// the choice recorded at install time; else a Windows program (a file that
// starts with "MZ") runs through wine when wine is on the PATH, and a program
// of this system (ELF, or a script with "#!") runs directly. Anything else
// cannot run here, and the reason says what to do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file beside the screensaver that holds the recorded runner: comment
// lines starting with '#', then one command line (split by the Windows rules).
inline constexpr const char* RunnerFileName = ".lumivert-runner";

enum class ProjectorKind { Missing, Windows, Native, Unknown };

// What the first bytes of the file say it is.
ProjectorKind ProjectorKindOf(const std::string& path);

// The machine a Windows program is made for, from the machine field of its
// PE header. Every Director version makes 32-bit projectors (PE32, i386);
// 64-bit ones (PE32+, x86-64) are handled too. An MZ file without a PE
// header is an MS-DOS program.
enum class WindowsMachine { NotWindows, I386, Amd64, Other };
struct WindowsProgram {
  WindowsMachine Machine = WindowsMachine::NotWindows;  // or unreadable
  uint16_t Code = 0;                              // the header's machine field
};
WindowsProgram WindowsProgramOf(const std::string& path);

// "32-bit", "64-bit", or the machine's name ("ARM64") for a program of another.
std::string WindowsMachineText(const WindowsProgram& program);

enum class RunnerKind {
  Unavailable,  // the movie cannot run here; Problem says why
  Direct,  // the projector is started as it is
  Wine,    // through wine: the movie can get a virtual desktop of its own
  Other,   // through another program
};

struct MovieRunner {
  RunnerKind Kind = RunnerKind::Unavailable;
  std::vector<std::string> Words;  // the runner's words, before the projector
  std::string Problem;
  WindowsProgram Program;  // what the projector is, when it is a Windows program
};

// The program a runner's words start (after "env" and its VAR=VALUE words).
std::string RunnerProgram(const std::vector<std::string>& words);
// Whether the runner's own words choose the wine prefix (WINEPREFIX=...
// after "env"): then that prefix is the one the movie runs in.
bool RunnerNamesPrefix(const std::vector<std::string>& words);

// The runner for the projector. setting: LUMIVERT_RUNNER (null when unset);
// recorded: the recorded command line ("" when none).
MovieRunner ChooseRunner(const std::string& projector, const char* setting, const std::string& recorded);

// The recorded command line in the folder, "" when there is none.
std::string ReadRecordedRunner(const std::string& folder);

// The file's text for a runner command line.
std::string RunnerFileText(const std::string& command_line);

// What the installer records for a projector: LUMIVERT_RUNNER when set,
// else wine's full path for a Windows program (one with a PE header) when
// wine is on the PATH, else
// "" (nothing to record: the projector runs directly, or cannot run yet).
std::string RunnerToRecord(const std::string& projector, const char* setting);

// A command line that SplitCommandLine turns back into these words.
std::string JoinCommandLine(const std::vector<std::string>& words);

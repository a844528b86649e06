// Help and web links: page topics from "?", popups for single controls from
// F1 or the context-help pointer, and the opener of web addresses and
// documents.
#include <cstring>

#include "app/checks/paths.h"
#include "app/shell/controls.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "os/file.h"
#include "os/process.h"
#include "os/registry.h"
#include "ui/help.h"
#include "app/wizard/wizard.h"

using namespace ui;

HWND HelpOwner;

namespace {

char HelpPath[288];
char RegistryBuffer[256];

struct Pair {
  int16_t First, Second;
};

// (bitmap-skin template id, help context), ended by a 0.
constexpr Pair PageHelpContexts[] = {{PageTemplate(PageWelcome), HelpWelcome},
                                     {PageTemplate(PageProjector), PageTemplate(PageProjector)},
                                     {PageTemplate(PageInstaller), PageTemplate(PageInstaller)},
                                     {PageTemplate(PageAction), PageTemplate(PageAction)},
                                     {PageTemplate(PageReady), PageTemplate(PageReady)},
                                     {0, 0}};

// (asked help id, shown instead), ended by a 0: the OK and Cancel of the
// settings screen and the messages editor's OK share the preview editor's
// popups, the message check boxes the first one's.
constexpr Pair ControlHelpAliases[] = {{HelpId(IdSettingsOk), HelpId(IdPreviewOk)},
                                       {HelpId(IdSettingsCancel), HelpId(IdPreviewCancel)},
                                       {HelpId(IdMessagesOk), HelpId(IdPreviewOk)},
                                       {HelpId(IdMessageOn + 1), HelpId(IdMessageOn)},
                                       {HelpId(IdMessageOn + 2), HelpId(IdMessageOn)},
                                       {HelpId(IdMessageOn + 4), HelpId(IdMessageOn)},
                                       {0, 0}};

// Help ids of the controls that have popup help, ended by a 0.
constexpr int16_t PopupHelpIds[] = {
    HelpId(IdCancelWizard), HelpId(IdBack), HelpId(IdNext), HelpId(IdPageHelp), HelpId(IdFinish),
    HelpId(IdHomePage), HelpId(IdSettingsWindow), HelpId(IdPreviewWindow), HelpId(IdBrowseProjector),
    HelpId(IdProjectorPath), HelpId(IdBrowsePreview), HelpId(IdHasPreview), HelpId(IdNoPreview),
    HelpId(IdPreviewPicture), HelpId(IdPreviewOk), HelpId(IdPreviewCancel), HelpId(IdBrowseSettingsPicture),
    HelpId(IdSettingsPicture), HelpId(IdWebLink), HelpId(IdLinkUrl), HelpId(IdLinkX), HelpId(IdLinkY),
    HelpId(IdLinkWidth), HelpId(IdLinkHeight), HelpId(IdInstallerPath), HelpId(IdBrowseInstaller),
    HelpId(IdMessages), HelpId(IdCompress), HelpId(IdInteractive), HelpId(IdWindowsTarget), HelpId(IdMessagesReset),
    HelpId(IdMessagesCancel), HelpId(IdMessageOn), HelpId(IdMessageText), HelpId(IdMessageText + 1),
    HelpId(IdMessageText + 2), HelpId(IdMessageText + 4), HelpId(IdActionNothing), HelpId(IdActionDisplaySettings),
    HelpId(IdActionStartSaver), HelpId(IdActionReadme), HelpId(IdReadmePath), HelpId(IdBrowseReadme),
    HelpId(IdTestAfterCreate), 0};

const char* ReadRegistryText(HKEY root, const char* subkey, const char* value_name) {
  HKEY key;
  if (RegOpenKey(root, subkey, &key) != ERROR_SUCCESS) return nullptr;
  uint32_t type = 0;
  uint32_t size = sizeof RegistryBuffer;
  long result = RegQueryValueEx(key, value_name, nullptr, &type, reinterpret_cast<uint8_t*>(RegistryBuffer), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return nullptr;
  RegistryBuffer[sizeof RegistryBuffer - 1] = '\0';
  if (type == REG_EXPAND_SZ) {
    char expanded[256];
    if (ExpandEnvironmentStrings(RegistryBuffer, expanded, sizeof expanded) <= sizeof expanded) {
      std::memcpy(RegistryBuffer, expanded, sizeof expanded);
    }
  }
  return RegistryBuffer;
}

}  // namespace

const char* HelpFileName() {
  const char* program = ProgramArgv0();
  size_t n = std::strlen(program);
  if (n <= 4 || n + 5 > sizeof HelpPath) {
    std::strcpy(HelpPath, "lumivert.hlp");
    return HelpPath;
  }
  std::strcpy(HelpPath, program);
  if (EndsWithIgnoringCase(HelpPath, ".exe")) {
    std::strcpy(HelpPath + n - 4, ".hlp");
  } else {
    std::strcat(HelpPath, ".hlp");
  }
  return HelpPath;
}

void ShowPageHelp(int dialog_id) {
  for (const Pair* p = PageHelpContexts; p->First != 0; ++p) {
    if (p->First != dialog_id) continue;
    HelpOwner = MainWindow;
    WinHelp(HelpOwner, HelpFileName(), HELP_CONTEXT, static_cast<uintptr_t>(p->Second));
    return;
  }
}

void ShowControlHelp(const HELPINFO* info) {
  if (info == nullptr) return;
  auto id = static_cast<int16_t>(info->iCtrlId);
  if (id == -1) {
    // A label or picture: the painted label areas of the bitmap skin count.
    POINT at = info->MousePos;
    ScreenToClient(CurrentPageWindow, &at);
    id = static_cast<int16_t>(LabelAreaAt(at.x, at.y));
  } else {
    id = static_cast<int16_t>(HelpId(id));
  }
  for (const Pair* a = ControlHelpAliases; a->First != 0; ++a) {
    if (a->First == id) {
      id = a->Second;
      break;
    }
  }
  for (const int16_t* p = PopupHelpIds; *p != 0; ++p) {
    if (*p != id) continue;
    SetHelpPointer(info->MousePos);
    WinHelp(MainWindow, HelpFileName(), HELP_CONTEXTPOPUP, static_cast<uintptr_t>(static_cast<uint16_t>(id)));
    return;
  }
}

void CloseHelp() {
  if (HelpOwner == 0) return;
  WinHelp(HelpOwner, HelpFileName(), HELP_QUIT, 0);
  SleepMilliseconds(20);
}

// The command line that opens the text, or "" when its kind has no program.
std::string DocumentCommand(const char* text) {
  if (text == nullptr) return std::string();
  const char* kind;
  if (std::strstr(text, "://") != nullptr) {
    kind = ".html";
  } else {
    kind = std::strrchr(text, '.');
    if (kind == nullptr) return std::string();
  }
  const char* found = ReadRegistryText(HKEY_CLASSES_ROOT, kind, nullptr);
  if (found == nullptr) return std::string();
  std::string class_key = std::string(found) + "\\shell\\Open\\Command";
  found = ReadRegistryText(HKEY_CLASSES_ROOT, class_key.c_str(), nullptr);
  if (found == nullptr) return std::string();
  std::string command = found;
  size_t star = command.find("%*");
  if (star != std::string::npos) command.replace(star, 2, "  ");
  size_t one = command.find("%1");
  if (one != std::string::npos) {
    command.replace(one, 2, text);
  } else {
    command += std::string(" ") + text;
  }
  if (command.size() >= 384) return std::string();  // the command line's buffer
  return command;
}

int OpenDocument(const char* text) {
  // Where the system's shell opens documents itself (Windows), it knows the
  // user's choice of program better than the class names under the root key.
  int shell = OpenWithShell(text);
  if (shell >= 0) return shell;
  std::string command = DocumentCommand(text);
  if (command.empty()) return 0;
  return WinExec(command.c_str(), SW_SHOWNORMAL) >= 32 ? 1 : 0;
}

// The three editor pages: the settings screen of the screensaver (picture,
// web link and its area), the preview picture, and the installer's messages.
// Each works on a copy taken when the page is entered; OK commits it, Cancel
// and Escape drop it.
#include <cstdio>
#include <cstring>

#include "checks/checks.h"
#include "checks/paths.h"
#include "frame/controls.h"
#include "frame/frame.h"
#include "settings/builtin_texts.h"
#include "settings/settings.h"
#include "wizard/pages.h"
#include "wizard/wizard.h"

using namespace ui;

// The copies behind the three pages. A Begin function fills one from Settings, a Show function
// writes it to the controls, the command handlers change it, and a Commit function writes it back.
// Begin has to run on entry, because leaving by Cancel does not clear the copy.
SettingsScreenCopyRecord SettingsScreenCopy;
PreviewCopyRecord PreviewCopy;
MessagesCopyRecord MessagesCopy;

namespace {

// The slot number also gives the control ids: slot s has its edit at 1121 + s and its check box at
// 1126 + s.
constexpr int Slots[] = {0, 1, 2, 4};  // slot 3 is reserved and has no row
// Indexed by slot, so the empty entry for slot 3 keeps the last text at index 4.
const char* const Placeholders[5] = {"NO INSTALLATION QUESTION", "NO \"IS INSTALLED\" MESSAGE",
                                     "NO CREATION ERROR MESSAGE", "", "NO UNCOMPRESS MESSAGE"};
constexpr uint32_t OpenFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

// Serves as test and target in one: nullptr tells SettingsScreenCommand that the id is not one of
// the four number fields.
int* NumberField(int id) {
  switch (id) {
    case 5085: return &SettingsScreenCopy.X;
    case 5086: return &SettingsScreenCopy.Y;
    case 5087: return &SettingsScreenCopy.Width;
    case 5088: return &SettingsScreenCopy.Height;
    default: return nullptr;
  }
}

// "letters://" at the start: an address that names its own scheme.
bool HasScheme(const char* address) {
  const char* p = address;
  while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) ++p;
  return p > address && std::strncmp(p, "://", 3) == 0;
}

// Runs the picture chooser on a path; the chosen path in PathFileName.
bool ChoosePicture(HWND owner, const char* current) {
  PrepareFileRequest();
  FileNamePart(current);
  SetFileFilter("Bitmap files|*.bmp|");
  FileRequest.lpstrTitle = "Open BMP file:";
  FileRequest.hwndOwner = owner;
  FileRequest.nFilterIndex = 1;
  FileRequest.Flags = OpenFlags;
  // PathFits is asked only after a file was chosen. On false the callers return at once and leave
  // their copy unchanged.
  return GetOpenFileName(&FileRequest) && PathFits(owner, PathFileName);
}

HWND CreateBareButton(uint32_t kind, int id, int x, int y) {
  return CreateWindowEx(0, "button", "", WS_CHILD | WS_VISIBLE | kind, x, y, 14, 14, ControlParent, id, nullptr,
                        nullptr);
}

// Edits are read when they lose the focus, not at each key. SetFocus sends EN_KILLFOCUS before it
// reports the new focus, so moving from an edit to OK brings the typed value into the copy before
// the button's command commits it.
INT_PTR SettingsScreenCommand(HWND page, int id, unsigned code) {
  char text[1024];
  if (id == 1203 && code == EN_KILLFOCUS) {
    GetDlgItemText(page, 1203, text, sizeof text);
    int r = CheckBmpFile(text);
    // Relies on the order of the result values: everything up to and including BmpTooBig is taken
    // here, while the preview page takes BmpAccepted alone. A path that fails this test or
    // PathFits leaves the copy as it was.
    if (r <= BmpTooBig) {
      if (PathFits(page, text)) CopyText(SettingsScreenCopy.Picture, text, sizeof SettingsScreenCopy.Picture);
    } else {
      ReportBmpError(page);
    }
    ApplyPageState(page);
  } else if (id == 1204) {
    BrowseSettingsPicture(page);
  } else if (id == 5084 && code == BN_CLICKED) {
    if (SettingsScreenCopy.Picture[0] != '\0') Settings.EnableWebLink = IsDlgButtonChecked(page, 5084) ? 1 : 0;
    ApplyPageState(page);
  } else if (id == 5089 && code == EN_KILLFOCUS) {
    // Must be noted before the copy is overwritten; it tells an address that has just been cleared
    // from one that was empty already.
    bool was_empty = SettingsScreenCopy.Address[0] == '\0';
    GetDlgItemText(page, 5089, text, sizeof SettingsScreenCopy.Address);
    CopyText(SettingsScreenCopy.Address, text, sizeof SettingsScreenCopy.Address);
    if (SettingsScreenCopy.Address[0] == '\0' && !was_empty) {
      Settings.EnableWebLink = 0;
      ApplyPageState(page);
    } else if (!HasScheme(SettingsScreenCopy.Address)) {
      // Only a bare address gets http://; one with a scheme stays as typed.
      std::string full = std::string("http://") + SettingsScreenCopy.Address;
      CopyText(SettingsScreenCopy.Address, full.c_str(), sizeof SettingsScreenCopy.Address);
      ApplyPageState(page);
    }
  } else if (int* field = NumberField(id); field != nullptr && code == EN_KILLFOCUS) {
    GetDlgItemText(page, id, text, 16);
    int v = DecimalValue(text);
    // A value of 0 counts only if the text begins with "0". So "0" is stored, while other text
    // that yields 0 leaves the old number in place.
    if (v != 0 || text[0] == '0') *field = v;
    ApplyPageState(page);
  } else if (id == 1206) {
    CommitSettingsScreenEdit();
    GoToPage(101 + PageProjector);
  } else if (id == 1205) {
    GoToPage(101 + PageProjector);
  }
  return 0;
}

INT_PTR PreviewCommand(HWND page, int id) {
  if (id == 1301) {
    // Choosing a file implies wanting a picture, so the flag is set before the chooser opens. It
    // stays set if the chooser is cancelled; CommitPreviewEdit clears it again if there is no
    // path.
    PreviewCopy.HasPicture = 1;
    ApplyPageState(page);
    BrowsePreviewPicture(page);
  } else if (id == 1302) {
    PreviewCopy.HasPicture = IsDlgButtonChecked(page, 1302) ? 1 : 0;
    ApplyPageState(page);
  } else if (id == 1303) {
    // This button stands for "no picture", so its state is stored inverted.
    PreviewCopy.HasPicture = IsDlgButtonChecked(page, 1303) ? 0 : 1;
    ApplyPageState(page);
  } else if (id == 1305) {
    CommitPreviewEdit();
    GoToPage(101 + PageProjector);
  } else if (id == 1306) {
    GoToPage(101 + PageProjector);
  }
  return 0;
}

INT_PTR MessagesCommand(HWND page, int id) {
  // The check box ids less 1126 give the slot: 1130 is slot 4. 1129 is left out because slot 3 has
  // no row.
  if (id == 1126 || id == 1127 || id == 1128 || id == 1130) {
    ToggleMessageSlot(page, id - 1126);
  } else if (id == 1131) {
    ResetMessages(page);
  } else if (id == 1132) {
    // Needs the page, unlike the other two commits, because the message texts are still in the
    // edits and have to be read first.
    CommitMessagesEdit(page);
    GoToPage(101 + PageInstaller);
  } else if (id == 1119) {
    GoToPage(101 + PageInstaller);
  }
  return 0;
}

}  // namespace

// The edits are created empty; the Show functions fill them and set what is enabled and checked.
void CreateEditorControls(HWND page, int number) {
  (void)page;
  switch (number) {
    case PageSettingsScreen:
      CreatePageEdit("", 0, 186, 64, 228, 24, 1203);
      CreateBrowseButton(1204, 64);
      CreatePageCheckBox(5084, 190, 108, 125 + 20, 16, 'w');
      CreatePageEdit("", 0, 186, 126, 256, 24, 5089);
      CreatePageEdit("", 0, 200, 158, 30, 24, 5085);
      CreatePageEdit("", 0, 247, 158, 30, 24, 5086);
      CreatePageEdit("", 0, 320, 158, 30, 24, 5087);
      CreatePageEdit("", 0, 412, 158, 30, 24, 5088);
      CreatePageButton("&OK", 1206, 290, 204);
      CreatePageButton("&Cancel", 1205, 371, 204);
      break;
    case PagePreview:
      CreatePageEdit("", 0, 200, 86, 214, 24, 1304);
      // The button itself has no text; the label area beside it is registered under the same id.
      CreateBareButton(BS_AUTORADIOBUTTON, 1302, 183, 24);
      AddLabelArea(1302, 199, 20, 260, 57, false);
      CreateBareButton(BS_AUTORADIOBUTTON, 1303, 183, 152);
      AddLabelArea(1303, 202, 148, 199, 17, false);
      CreateBrowseButton(1301, 86);
      CreatePageButton("&OK", 1305, 290, 204);
      CreatePageButton("&Cancel", 1306, 371, 204);
      break;
    case PageMessages:
      for (int s : Slots) {
        // Rows are 30 apart by slot number, so slot 4 lies at 170 and the place of slot 3 at 140
        // stays free. The check box sits 5 lower, which centres its 14 pixels on the edit's 24.
        CreatePageEdit("", 0, 200, 50 + 30 * s, 242, 24, 1121 + s);
        CreateBareButton(BS_AUTOCHECKBOX, 1126 + s, 180, 55 + 30 * s);
      }
      CreatePageButton("&Reset", 1131, 200, 204);
      CreatePageButton("&OK", 1132, 290, 204);
      CreatePageButton("&Cancel", 1119, 371, 204);
      break;
    default:
      break;
  }
}

INT_PTR EditorCommand(HWND page, int number, int id, unsigned code) {
  switch (number) {
    case PageSettingsScreen: return SettingsScreenCommand(page, id, code);
    case PagePreview: return PreviewCommand(page, id);
    case PageMessages: return MessagesCommand(page, id);
    default: return 0;
  }
}

// --- the settings screen

void BeginSettingsScreenEdit() {
  CopyText(SettingsScreenCopy.Picture, Settings.SettingsPicture, sizeof SettingsScreenCopy.Picture);
  CopyText(SettingsScreenCopy.Address, Settings.Url, sizeof SettingsScreenCopy.Address);
  SettingsScreenCopy.X = Settings.LinkPos1;
  SettingsScreenCopy.Y = Settings.LinkPos2;
  SettingsScreenCopy.Width = Settings.LinkPos3;
  SettingsScreenCopy.Height = Settings.LinkPos4;
}

// LinkPos1 to LinkPos4 are x, y, width and height, in the same order as in
// BeginSettingsScreenEdit; the two must stay in step.
void CommitSettingsScreenEdit() {
  CopyText(Settings.SettingsPicture, SettingsScreenCopy.Picture, sizeof Settings.SettingsPicture);
  CopyText(Settings.Url, SettingsScreenCopy.Address, sizeof Settings.Url);
  Settings.LinkPos1 = SettingsScreenCopy.X;
  Settings.LinkPos2 = SettingsScreenCopy.Y;
  Settings.LinkPos3 = SettingsScreenCopy.Width;
  Settings.LinkPos4 = SettingsScreenCopy.Height;
}

void ShowSettingsScreenState(HWND page) {
  // The controls depend on each other: without a picture the web link box is disabled, and the
  // address and numbers need both the picture and the link.
  bool picture = SettingsScreenCopy.Picture[0] != '\0';
  EnableWindow(GetDlgItem(page, 1203), picture);
  SetDlgItemText(page, 1203, picture ? SettingsScreenCopy.Picture : "DEFAULT SCREEN");
  CheckDlgButton(page, 5084, Settings.EnableWebLink ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(page, 5084), picture);
  bool link = Settings.EnableWebLink && picture;
  EnableWindow(GetDlgItem(page, 5089), link);
  SetDlgItemText(page, 5089, SettingsScreenCopy.Address);
  // The order must follow the ids 5085 to 5088 as NumberField maps them, or a number would be
  // shown in one field and stored as another.
  int values[4] = {SettingsScreenCopy.X, SettingsScreenCopy.Y, SettingsScreenCopy.Width, SettingsScreenCopy.Height};
  for (int i = 0; i < 4; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", values[i]);
    EnableWindow(GetDlgItem(page, 5085 + i), link);
    SetDlgItemText(page, 5085 + i, number);
  }
}

void BrowseSettingsPicture(HWND owner) {
  if (!ChoosePicture(owner, SettingsScreenCopy.Picture)) return;
  if (CheckBmpFile(PathFileName) <= BmpTooBig) {
    CopyText(SettingsScreenCopy.Picture, PathFileName, sizeof SettingsScreenCopy.Picture);
    ShowSettingsScreenState(owner);
  } else {
    ReportBmpError(owner);
  }
}

// --- the preview picture

void BeginPreviewEdit() {
  PreviewCopy.HasPicture = Settings.UsePreviewPicture;
  CopyText(PreviewCopy.Picture, Settings.PreviewPicture, sizeof PreviewCopy.Picture);
}

void CommitPreviewEdit() {
  // A picture switched on without a path is switched off here, before the flag reaches Settings.
  if (PreviewCopy.Picture[0] == '\0') PreviewCopy.HasPicture = 0;
  CopyText(Settings.PreviewPicture, PreviewCopy.Picture, sizeof Settings.PreviewPicture);
  Settings.UsePreviewPicture = PreviewCopy.HasPicture;
}

void ShowPreviewState(HWND page) {
  EnableWindow(GetDlgItem(page, 1304), PreviewCopy.HasPicture);
  SetDlgItemText(page, 1304, PreviewCopy.HasPicture ? PreviewCopy.Picture : "NO PREVIEW PIC");
  CheckDlgButton(page, 1302, PreviewCopy.HasPicture ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, 1303, PreviewCopy.HasPicture ? BST_UNCHECKED : BST_CHECKED);
}

void BrowsePreviewPicture(HWND owner) {
  if (!ChoosePicture(owner, PreviewCopy.Picture)) return;
  // Only a fully accepted bitmap is taken; a result of BmpTooBig, which the settings screen lets
  // through, is reported here.
  if (CheckBmpFile(PathFileName) == BmpAccepted) {
    CopyText(PreviewCopy.Picture, PathFileName, sizeof PreviewCopy.Picture);
    ShowPreviewState(owner);
  } else {
    ReportBmpError(owner);
  }
}

// --- the installer's messages

void BeginMessagesEdit() {
  std::memcpy(MessagesCopy.Texts, Settings.InstallerMessages, sizeof MessagesCopy.Texts);
  std::memcpy(MessagesCopy.Flags, Settings.MsgActive, sizeof MessagesCopy.Flags);
}

void ReadMessageFields(HWND page) {
  for (int s : Slots) {
    // A slot that is off shows its placeholder in the edit. Reading it would store "NO UNCOMPRESS
    // MESSAGE" as the message itself, so only active slots are read.
    if (MessagesCopy.Flags[s]) GetDlgItemText(page, 1121 + s, MessagesCopy.Texts[s], 64);
  }
}

void CommitMessagesEdit(HWND page) {
  ReadMessageFields(page);
  std::memcpy(Settings.InstallerMessages, MessagesCopy.Texts, sizeof MessagesCopy.Texts);
  std::memcpy(Settings.MsgActive, MessagesCopy.Flags, sizeof MessagesCopy.Flags);
}

void ShowMessagesState(HWND page) {
  for (int s : Slots) {
    bool on = MessagesCopy.Flags[s] != 0;
    EnableWindow(GetDlgItem(page, 1121 + s), on);
    CheckDlgButton(page, 1126 + s, on ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(page, 1121 + s, on ? MessagesCopy.Texts[s] : Placeholders[s]);
  }
}

void ToggleMessageSlot(HWND page, int slot) {
  // A slot being switched off has its text saved before the placeholder replaces it, so switching
  // it on again brings the text back. One being switched on still shows the placeholder and is
  // skipped.
  ReadMessageFields(page);  // with the flags as they were before the click
  MessagesCopy.Flags[slot] = IsDlgButtonChecked(page, 1126 + slot) ? 1 : 0;
  ShowMessagesState(page);
}

void ResetMessages(HWND page) {
  // Slot 0 starts switched off, the others on, with the reserved slot 3 among them. The loop below
  // restores texts only for slots with a row, so the text of slot 3 is kept. Settings stay as they
  // are until OK.
  const int defaults[5] = {0, 1, 1, 1, 1};
  std::memcpy(MessagesCopy.Flags, defaults, sizeof defaults);
  for (int s : Slots) CopyText(MessagesCopy.Texts[s], BuiltInMessage(s), 64);
  ShowMessagesState(page);
}

// Puts the three copies back to their default values and does not touch Settings.
void ResetEditorsState() {
  SettingsScreenCopy = SettingsScreenCopyRecord();
  PreviewCopy = PreviewCopyRecord();
  MessagesCopy = MessagesCopyRecord();
}

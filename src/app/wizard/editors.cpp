// The three editor pages: the settings screen of the screensaver (picture,
// web link and its area), the preview picture, and the installer's messages.
// Each works on a copy taken when the page is entered; OK commits it, Cancel
// and Escape drop it. The web link's switch has no copy: its check box, and
// clearing the address, change EnableWebLink at once, and Cancel keeps that.
#include <cstdio>
#include <cstring>

#include "app/checks/checks.h"
#include "app/checks/paths.h"
#include "app/shell/controls.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "app/settings/builtin_texts.h"
#include "app/settings/settings.h"
#include "app/wizard/pages.h"
#include "app/wizard/wizard.h"

using namespace ui;

// Runs three editor pages on working copies of parts of Settings. A Begin function fills the copy
// before its page is opened, a Show function paints the controls from the copy, and the command
// handlers write changes back into it, mostly followed by ApplyPageState, which repaints. OK calls
// the matching Commit function and then GoToPage; Cancel calls GoToPage alone. The copies are
// globals that outlive the page window, so a page opened without its Begin call would show what
// the last edit left behind.
SettingsScreenCopyRecord SettingsScreenCopy;
PreviewCopyRecord PreviewCopy;
MessagesCopyRecord MessagesCopy;

namespace {

constexpr int Slots[] = {0, 1, 2, 4};  // slot 3 is reserved and has no row
// Indexed by slot and shown in the disabled field of a message that is off. The empty entry keeps
// index 4 in step with slot 4.
const char* const Placeholders[5] = {"NO INSTALLATION QUESTION", "NO \"IS INSTALLED\" MESSAGE",
                                     "NO CREATION ERROR MESSAGE", "", "NO UNCOMPRESS MESSAGE"};

// Maps a control id to its number in the copy. Null for other ids lets SettingsScreenCommand go on
// to its OK and Cancel branches.
int* NumberField(int id) {
  switch (id) {
    case IdLinkX: return &SettingsScreenCopy.X;
    case IdLinkY: return &SettingsScreenCopy.Y;
    case IdLinkWidth: return &SettingsScreenCopy.Width;
    case IdLinkHeight: return &SettingsScreenCopy.Height;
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
  PrepareChooser(owner, current, "Bitmap files|*.bmp|", "Open BMP file:", OpenChooserFlags);
  return GetOpenFileName(&FileRequest) && PathFits(owner, PathFileName);
}

// ControlParent must already be set, as CreateFrameControls does, since it becomes the parent
// window. The button has no caption; its label is painted or stands in the field beside it.
HWND CreateBareButton(uint32_t kind, int id, int x, int y) {
  return CreateWindowEx(0, "button", "", WS_CHILD | WS_VISIBLE | kind, x, y, 14, 14, ControlParent, id, nullptr,
                        nullptr);
}

// Text fields are taken over when they lose the focus, so a half-typed path or number is not
// checked.
INT_PTR SettingsScreenCommand(HWND page, int id, unsigned code) {
  char text[1024];
  if (id == IdSettingsPicture && code == EN_KILLFOCUS) {
    GetDlgItemText(page, IdSettingsPicture, text, sizeof text);
    int r = CheckBmpFile(text);
    // Result codes up to BmpTooBig are accepted here, whereas the preview page takes BmpAccepted
    // alone.
    if (r <= BmpTooBig) {
      if (PathFits(page, text)) CopyText(SettingsScreenCopy.Picture, text, sizeof SettingsScreenCopy.Picture);
    } else {
      ReportBmpError(page);
    }
    // Runs after a refusal too: repainting from the copy replaces the refused text with the last
    // accepted path.
    ApplyPageState(page);
  } else if (id == IdBrowseSettingsPicture) {
    BrowseSettingsPicture(page);
  } else if (id == IdWebLink && code == BN_CLICKED) {
    // Without a picture the link cannot be switched, and the repaint puts the check box back to
    // the stored value.
    if (SettingsScreenCopy.Picture[0] != '\0') Settings.EnableWebLink = IsDlgButtonChecked(page, IdWebLink) ? 1 : 0;
    ApplyPageState(page);
  } else if (id == IdLinkUrl && code == EN_KILLFOCUS) {
    // Noted before the copy is overwritten, because only a change from filled to empty switches
    // the link off.
    bool was_empty = SettingsScreenCopy.Address[0] == '\0';
    GetDlgItemText(page, IdLinkUrl, text, sizeof SettingsScreenCopy.Address);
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
    // A result of 0 counts only when the text begins with the digit 0. Typing "0" stores 0; a text
    // that yields 0 without that digit leaves the old number, which the repaint puts back.
    if (v != 0 || text[0] == '0') *field = v;
    ApplyPageState(page);
  } else if (id == IdSettingsOk) {
    CommitSettingsScreenEdit();
    GoToPage(PageTemplate(PageProjector));
  } else if (id == IdSettingsCancel) {
    GoToPage(PageTemplate(PageProjector));
  }
  return 0;
}

INT_PTR PreviewCommand(HWND page, int id) {
  if (id == IdBrowsePreview) {
    // Browsing implies wanting a picture, so the flag is set and shown before the chooser opens.
    // If the chooser is cancelled while no path is held, CommitPreviewEdit clears the flag on OK.
    PreviewCopy.HasPicture = 1;
    ApplyPageState(page);
    BrowsePreviewPicture(page);
  } else if (id == IdHasPreview) {
    PreviewCopy.HasPicture = IsDlgButtonChecked(page, IdHasPreview) ? 1 : 0;
    ApplyPageState(page);
  } else if (id == IdNoPreview) {
    // The same flag seen from the opposite radio button, hence the swapped values.
    PreviewCopy.HasPicture = IsDlgButtonChecked(page, IdNoPreview) ? 0 : 1;
    ApplyPageState(page);
  } else if (id == IdPreviewOk) {
    CommitPreviewEdit();
    GoToPage(PageTemplate(PageProjector));
  } else if (id == IdPreviewCancel) {
    GoToPage(PageTemplate(PageProjector));
  }
  return 0;
}

INT_PTR MessagesCommand(HWND page, int id) {
  // The slot is the distance from IdMessageOn, so IdMessageOn + 2 gives slot 2. ReservedSlot is
  // left out because no check box is created for it.
  if (int slot = id - IdMessageOn; slot >= 0 && slot < MessageSlots && slot != ReservedSlot) {
    ToggleMessageSlot(page, slot);
  } else if (id == IdMessagesReset) {
    ResetMessages(page);
  } else if (id == IdMessagesOk) {
    // Must run while the page still exists, because the texts are read from its fields.
    CommitMessagesEdit(page);
    GoToPage(PageTemplate(PageInstaller));
  } else if (id == IdMessagesCancel) {
    GoToPage(PageTemplate(PageInstaller));
  }
  return 0;
}

}  // namespace

// Reached through CreatePageControls for the numbers that are not main pages. The fields start
// empty; ApplyPageState fills them once the controls exist.
void CreateEditorControls(HWND page, int number) {
  (void)page;
  switch (number) {
    case PageSettingsScreen:
      CreatePageEdit("", 0, 186, 64, 228, 24, IdSettingsPicture);
      CreateBrowseButton(IdBrowseSettingsPicture, 64);
      CreatePageCheckBox(IdWebLink, 190, 108, 125 + 20, 16, 'w');
      CreatePageEdit("", 0, 186, 126, 256, 24, IdLinkUrl);
      CreatePageEdit("", 0, 200, 158, 30, 24, IdLinkX);
      CreatePageEdit("", 0, 247, 158, 30, 24, IdLinkY);
      CreatePageEdit("", 0, 320, 158, 30, 24, IdLinkWidth);
      CreatePageEdit("", 0, 412, 158, 30, 24, IdLinkHeight);
      CreatePageButton("&OK", IdSettingsOk, 290, 204);
      CreatePageButton("&Cancel", IdSettingsCancel, 371, 204);
      break;
    case PagePreview:
      CreatePageEdit("", 0, 200, 86, 214, 24, IdPreviewPicture);
      CreateBareButton(BS_AUTORADIOBUTTON, IdHasPreview, 183, 24);
      // The label is part of a page picture, so its rectangle is registered to let a click on the
      // words count through ClickLabelArea.
      AddLabelArea(IdHasPreview, 199, 20, 260, 57, false);
      CreateBareButton(BS_AUTORADIOBUTTON, IdNoPreview, 183, 152);
      AddLabelArea(IdNoPreview, 202, 148, 199, 17, false);
      CreateBrowseButton(IdBrowsePreview, 86);
      CreatePageButton("&OK", IdPreviewOk, 290, 204);
      CreatePageButton("&Cancel", IdPreviewCancel, 371, 204);
      break;
    case PageMessages:
      for (int s : Slots) {
        // Rows lie 30 apart by slot number: slot 0 at 50, slot 2 at 110, slot 4 at 170, with a gap
        // at 140 for slot 3. The other message functions find the controls by the same base id
        // plus slot.
        CreatePageEdit("", 0, 200, 50 + 30 * s, 242, 24, IdMessageText + s);
        CreateBareButton(BS_AUTOCHECKBOX, IdMessageOn + s, 180, 55 + 30 * s);
      }
      CreatePageButton("&Reset", IdMessagesReset, 200, 204);
      CreatePageButton("&OK", IdMessagesOk, 290, 204);
      CreatePageButton("&Cancel", IdMessagesCancel, 371, 204);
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
  // Must run before GoToPage opens the page, whose first repaint already reads the copy.
  CopyText(SettingsScreenCopy.Picture, Settings.SettingsPicture, sizeof SettingsScreenCopy.Picture);
  CopyText(SettingsScreenCopy.Address, Settings.Url, sizeof SettingsScreenCopy.Address);
  SettingsScreenCopy.X = Settings.LinkPos1;
  SettingsScreenCopy.Y = Settings.LinkPos2;
  SettingsScreenCopy.Width = Settings.LinkPos3;
  SettingsScreenCopy.Height = Settings.LinkPos4;
}

// Called by OK alone. The text sizes are those of the destination, here the fields in Settings.
void CommitSettingsScreenEdit() {
  CopyText(Settings.SettingsPicture, SettingsScreenCopy.Picture, sizeof Settings.SettingsPicture);
  CopyText(Settings.Url, SettingsScreenCopy.Address, sizeof Settings.Url);
  Settings.LinkPos1 = SettingsScreenCopy.X;
  Settings.LinkPos2 = SettingsScreenCopy.Y;
  Settings.LinkPos3 = SettingsScreenCopy.Width;
  Settings.LinkPos4 = SettingsScreenCopy.Height;
}

void ShowSettingsScreenState(HWND page) {
  bool picture = SettingsScreenCopy.Picture[0] != '\0';
  // Without a picture the field is disabled, so a first path has to come from the browse button.
  EnableWindow(GetDlgItem(page, IdSettingsPicture), picture);
  SetDlgItemText(page, IdSettingsPicture, picture ? SettingsScreenCopy.Picture : "DEFAULT SCREEN");
  CheckDlgButton(page, IdWebLink, Settings.EnableWebLink ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(page, IdWebLink), picture);
  // The switch can still be on in Settings when there is no picture, so the link fields need both
  // conditions.
  bool link = Settings.EnableWebLink && picture;
  EnableWindow(GetDlgItem(page, IdLinkUrl), link);
  SetDlgItemText(page, IdLinkUrl, SettingsScreenCopy.Address);
  // The order must match the ids counting up from IdLinkX, since the loop addresses the controls
  // as IdLinkX + i.
  int values[4] = {SettingsScreenCopy.X, SettingsScreenCopy.Y, SettingsScreenCopy.Width, SettingsScreenCopy.Height};
  for (int i = 0; i < 4; ++i) {
    // Sixteen characters hold the longest 32-bit value, "-2147483648", with its terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%d", values[i]);
    EnableWindow(GetDlgItem(page, IdLinkX + i), link);
    SetDlgItemText(page, IdLinkX + i, number);
  }
}

void BrowseSettingsPicture(HWND owner) {
  // A cancelled chooser or an overlong path ends here with the copy unchanged.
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
  // A chosen option with no path behind it counts as no preview. The path is stored even when the
  // flag is 0, so switching the preview on later brings it back.
  if (PreviewCopy.Picture[0] == '\0') PreviewCopy.HasPicture = 0;
  CopyText(Settings.PreviewPicture, PreviewCopy.Picture, sizeof Settings.PreviewPicture);
  Settings.UsePreviewPicture = PreviewCopy.HasPicture;
}

void ShowPreviewState(HWND page) {
  EnableWindow(GetDlgItem(page, IdPreviewPicture), PreviewCopy.HasPicture);
  SetDlgItemText(page, IdPreviewPicture, PreviewCopy.HasPicture ? PreviewCopy.Picture : "NO PREVIEW PIC");
  CheckDlgButton(page, IdHasPreview, PreviewCopy.HasPicture ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IdNoPreview, PreviewCopy.HasPicture ? BST_UNCHECKED : BST_CHECKED);
}

void BrowsePreviewPicture(HWND owner) {
  if (!ChoosePicture(owner, PreviewCopy.Picture)) return;
  // The path is copied only after the check, so a refused file leaves the previous picture in
  // place.
  if (CheckBmpFile(PathFileName) == BmpAccepted) {
    CopyText(PreviewCopy.Picture, PathFileName, sizeof PreviewCopy.Picture);
    ShowPreviewState(owner);
  } else {
    ReportBmpError(owner);
  }
}

// --- the installer's messages

void BeginMessagesEdit() {
  // Whole arrays are copied, slot 3 included. The sizes come from the copy, so the arrays in
  // Settings must have the same layout.
  std::memcpy(MessagesCopy.Texts, Settings.InstallerMessages, sizeof MessagesCopy.Texts);
  std::memcpy(MessagesCopy.Flags, Settings.MsgActive, sizeof MessagesCopy.Flags);
}

void ReadMessageFields(HWND page) {
  for (int s : Slots) {
    // A field whose message is off shows its placeholder, and reading it would replace the kept
    // text with words such as "NO UNCOMPRESS MESSAGE". The limit of 64 leaves 63 characters and
    // the terminator.
    if (MessagesCopy.Flags[s]) GetDlgItemText(page, IdMessageText + s, MessagesCopy.Texts[s], 64);
  }
}

void CommitMessagesEdit(HWND page) {
  ReadMessageFields(page);
  std::memcpy(Settings.InstallerMessages, MessagesCopy.Texts, sizeof MessagesCopy.Texts);
  std::memcpy(Settings.MsgActive, MessagesCopy.Flags, sizeof MessagesCopy.Flags);
}

// Overwrites the fields from the copy, so fresh typing is lost unless ReadMessageFields ran first.
void ShowMessagesState(HWND page) {
  for (int s : Slots) {
    bool on = MessagesCopy.Flags[s] != 0;
    EnableWindow(GetDlgItem(page, IdMessageText + s), on);
    CheckDlgButton(page, IdMessageOn + s, on ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(page, IdMessageText + s, on ? MessagesCopy.Texts[s] : Placeholders[s]);
  }
}

void ToggleMessageSlot(HWND page, int slot) {
  ReadMessageFields(page);  // with the flags as they were before the click
  // When slot 1 is turned off, its typed text has just been read and the placeholder then covers
  // it. When it is turned on again, the placeholder is not read and the kept text returns.
  MessagesCopy.Flags[slot] = IsDlgButtonChecked(page, IdMessageOn + slot) ? 1 : 0;
  ShowMessagesState(page);
}

// The fields are not read first, since their texts are replaced anyway. Only the copy changes, so
// Cancel still undoes a reset.
void ResetMessages(HWND page) {
  // Slot 0, the installation question, starts off and the others on. The array is copied bytewise,
  // so it must match Flags in element type.
  const int defaults[5] = {0, 1, 1, 1, 1};
  std::memcpy(MessagesCopy.Flags, defaults, sizeof defaults);
  for (int s : Slots) CopyText(MessagesCopy.Texts[s], BuiltInMessage(s), 64);
  ShowMessagesState(page);
}

void ResetEditorsState() {
  SettingsScreenCopy = SettingsScreenCopyRecord();
  PreviewCopy = PreviewCopyRecord();
  MessagesCopy = MessagesCopyRecord();
}

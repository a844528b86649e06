// The ids that the program's resources and its code share: dialog templates,
// their controls, pictures and icons, message dialogs, help contexts and the
// main window's private messages. resources/dialogs.txt and
// resources/lumivert.hlp write the numbers; the code names them here, and a
// test holds the templates to these names.
#pragma once

#include "ui/ui.h"

// ---------------------------------------------------------------------------
// Private messages of the main window (WM_USER + 1 .. + 3). 1027 is also the
// result of a page ended by Finish and the progress window's start request.
inline constexpr ui::UINT WM_OPEN_PAGE = ui::WM_USER + 1;            // 1025
inline constexpr ui::UINT WM_CLOSE_PREVIOUS_PAGE = ui::WM_USER + 2;  // 1026
inline constexpr ui::UINT WM_BUILD_INSTALLER = ui::WM_USER + 3;      // 1027

// ---------------------------------------------------------------------------
// Templates. A wizard page's template is PageTemplateBase + its number +
// SkinOffset; the bitmap skin's templates hold pictures only, the plain
// skin's every control.

// Pages by number.
enum WizardPage : int {
  PageWelcome = 0,
  PageProjector = 2,
  PageInstaller = 3,
  PageAction = 4,
  PageReady = 5,
  PageSettingsScreen = 7,
  PagePreview = 8,
  PageMessages = 9,
  PageTextSettings = 10,  // a template pair no command opens
};

inline constexpr int PageTemplateBase = 101;
// SkinOffset of the two renderings, and the offset of the NT family's
// progress window (NtDialogOffset is NtSkinOffset - SkinOffset there).
inline constexpr int BitmapSkin = 0;
inline constexpr int PlainSkin = 100;
inline constexpr int NtSkinOffset = 200;

// The bitmap skin's template of a page: the id GoToPage takes for a target.
inline constexpr int PageTemplate(int page) { return PageTemplateBase + page; }

// The progress window: 107 + SkinOffset + NtDialogOffset.
inline constexpr int ProgressTemplate = 107;

// Message dialogs by base id: the bitmap kind, whose picture bears the text;
// the plain kind is base + PlainSkin.
enum MessageId : int {
  MessageAbout = 151,         // "Lumivert 4.01"
  MessageCannotCreate = 152,  // "Can't create the installer file."
  MessageCreated = 153,       // "The installer is created"
  MessageReadError = 157,     // "Error reading input file.", titled with what went wrong
  MessageNotBmp = 158,        // "Not a valid BMP file."
  MessageBmpTooLarge = 159,   // "BMP too large."
  MessageNot256Colors = 160,  // "BMP is not 256 colors."
  MessageNotProjector = 162,  // "This is not a Director projector."
};

// ---------------------------------------------------------------------------
// Controls. -1 in a template is a label or picture that has no id.

// The main pages' frame.
inline constexpr int IdCancelWizard = 190;  // "&Cancel": ends the run
inline constexpr int IdBack = 1002;
inline constexpr int IdNext = 1003;
inline constexpr int IdPageHelp = 1005;  // "?"
inline constexpr int IdFinish = 1006;

// Page 0, welcome.
inline constexpr int IdHomePage = 1106;

// Page 2, the projector.
inline constexpr int IdProjectorPath = 1101;
inline constexpr int IdBrowseProjector = 1004;
inline constexpr int IdPreviewWindow = 1116;   // opens the preview editor
inline constexpr int IdSettingsWindow = 1016;  // opens the settings-screen editor

// Page 3, the installer file and its options.
inline constexpr int IdInstallerPath = 1102;
inline constexpr int IdBrowseInstaller = 1007;
inline constexpr int IdMessages = 1019;  // opens the messages editor
inline constexpr int IdCompress = 1108;
inline constexpr int IdInteractive = 1140;
inline constexpr int IdWindowsTarget = 1141;  // "Installer for Windows": TargetSystem

// Page 4, the action after installing: one radio button per PostInstall
// value, IdActionFirst + value.
inline constexpr int IdActionFirst = 5090;
inline constexpr int IdActionNothing = 5090;
inline constexpr int IdActionDisplaySettings = 5091;
inline constexpr int IdActionStartSaver = 5092;
inline constexpr int IdActionReadme = 5093;
inline constexpr int IdBrowseReadme = 5095;
inline constexpr int IdReadmePath = 5096;

// Page 5, ready.
inline constexpr int IdTestAfterCreate = 5097;

// Page 7, the settings-screen editor.
inline constexpr int IdSettingsPicture = 1203;
inline constexpr int IdBrowseSettingsPicture = 1204;
inline constexpr int IdWebLink = 5084;
inline constexpr int IdLinkUrl = 5089;
inline constexpr int IdLinkX = 5085;  // then Y, width and height: IdLinkX + 1 .. + 3
inline constexpr int IdLinkY = 5086;
inline constexpr int IdLinkWidth = 5087;
inline constexpr int IdLinkHeight = 5088;
inline constexpr int IdSettingsOk = 1206;
inline constexpr int IdSettingsCancel = 1205;

// Page 8, the preview editor.
inline constexpr int IdPreviewPicture = 1304;
inline constexpr int IdHasPreview = 1302;
inline constexpr int IdNoPreview = 1303;
inline constexpr int IdBrowsePreview = 1301;
inline constexpr int IdPreviewOk = 1305;
inline constexpr int IdPreviewCancel = 1306;

// Page 9, the messages editor: a field and a check box per message slot,
// IdMessageText + slot and IdMessageOn + slot (slot 3 has none).
inline constexpr int IdMessageText = 1121;
inline constexpr int IdMessageOn = 1126;
inline constexpr int IdMessagesReset = 1131;
inline constexpr int IdMessagesOk = 1132;
inline constexpr int IdMessagesCancel = 1119;

// Page 10, the text settings: three fields, IdSaverLine + 0 .. 2.
inline constexpr int IdSaverLine = 1111;
inline constexpr int IdTextOk = 1118;
inline constexpr int IdTextCancel = 1136;

// The bitmap skin's text pictures of a page, IdTextPicture + 0 .. 2, placed
// by the program.
inline constexpr int IdTextPicture = 1401;

// ---------------------------------------------------------------------------
// Pictures and icons.

enum PictureId : int {
  // Side pictures of the plain skin's pages.
  PictureWelcomeSide = 940,
  PictureProjectorSide = 942,  // also the editors'
  PictureInstallerSide = 943,  // also the action page's
  PictureReadySide = 944,
  // The bitmap kind of the message dialogs: the text is in the picture.
  PictureCannotCreate = 945,
  PictureAbout = 946,
  PictureCreated = 947,
  PictureReadError = 951,
  PictureNotBmp = 953,
  PictureBmpTooLarge = 956,
  PictureNot256Colors = 957,
  PictureNotProjector = 958,
  // The progress window: bitmap skin, plain skin, NT family.
  PictureProgress = 952,
  PictureProgressPlain = 954,
  PictureProgressNt = 955,
  // The bitmap skin: the page background and the pages' text pictures.
  PicturePageBackground = 5099,
  PictureWelcomeText = 5000,
  PictureProjectorText = 5030,
  PicturePreviewText = 5040,
  PictureNoPreviewText = 5041,
  PictureSettingsText = 5050,
  PictureWebLinkText = 5051,
  PictureLinkAreaText = 5052,
  PictureTextSettingsText = 5060,
  PictureInstallerText = 5070,
  PictureInstallerOptionsText = 5071,
  PictureWindowsTargetText = 5072,  // "Installer for Windows", right of "&Messages"
  PictureMessagesText = 5080,
  PictureActionText = 5085,
  PictureReadyText = 5090,
  // The browse buttons' picture.
  PictureBrowse = 5098,
};

enum IconId : int {
  IconProgram = 10,
  IconError = 11,
};

// ---------------------------------------------------------------------------
// Help contexts in the help file. A control's popup is HelpId(its id); a page
// topic is its bitmap-skin template id, the welcome page's 100.

inline constexpr int HelpIdBase = 10000;
inline constexpr int HelpId(int control) { return HelpIdBase + control; }
inline constexpr int HelpWelcome = 100;

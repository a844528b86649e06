// The id table (app/shell/ids.h) against the dialog templates of
// resources/dialogs.txt: every template the program has is named, and holds
// exactly the controls and pictures the code knows it by.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/shell/ids.h"
#include "ui/resources.h"
#include "ui/templates.h"

using namespace ui;

namespace {

// One row of what is expected of a template. It is filled by position, and StaysAbove comes last
// with a default so that the page rows can leave it out.
struct TemplateCase {
  const char* What;
  int Id;
  std::vector<int> Controls;  // the ids of the controls that have one
  std::vector<int> Images;    // the pictures and icons it shows
  bool StaysAbove = false;    // above the pages: the message dialogs and the progress window
};

// The plain skin's template has the id of the bitmap skin's one plus a fixed offset, for pages and
// messages alike.
int Plain(int id) { return id + PlainSkin; }

// A bitmap-skin page: the background and its text pictures.
TemplateCase BitmapPage(const char* what, int page, std::vector<int> texts) {
  // The control ids are counted from the text pictures before the background joins the list,
  // because the background has no id of its own. The installer page has three texts, so it gets
  // IdTextPicture, + 1 and + 2 as controls but four images. Appending the background first would
  // expect one control too many.
  std::vector<int> controls;
  for (size_t i = 0; i < texts.size(); ++i) controls.push_back(IdTextPicture + static_cast<int>(i));
  texts.push_back(PicturePageBackground);
  return TemplateCase{what, PageTemplate(page), controls, texts};
}

// The main pages' frame around a plain page's own controls.
std::vector<int> Framed(std::vector<int> own, int forward = IdNext) {
  // The button that leads on is a parameter because the ready page has IdFinish in the place of
  // IdNext. The settings, preview, messages and text pages are not wrapped, as they bring their
  // own OK and Cancel.
  own.insert(own.end(), {forward, IdCancelWizard, IdPageHelp, IdBack});
  return own;
}

std::vector<TemplateCase> Cases() {
  // Rows are written out by hand rather than read from the templates, so that a change on either
  // side shows up. The ids of the plain messages page skip + 3 in both of its groups, so a loop
  // over a range would not give them.
  std::vector<TemplateCase> cases = {
      BitmapPage("welcome", PageWelcome, {PictureWelcomeText}),
      BitmapPage("projector", PageProjector, {PictureProjectorText}),
      BitmapPage("installer", PageInstaller, {PictureInstallerText, PictureInstallerOptionsText, PictureWindowsTargetText}),
      BitmapPage("action", PageAction, {PictureActionText}),
      BitmapPage("ready", PageReady, {PictureReadyText}),
      BitmapPage("settings screen", PageSettingsScreen,
                 {PictureSettingsText, PictureWebLinkText, PictureLinkAreaText}),
      BitmapPage("preview", PagePreview, {PicturePreviewText, PictureNoPreviewText}),
      BitmapPage("messages", PageMessages, {PictureMessagesText}),
      BitmapPage("text settings", PageTextSettings, {PictureTextSettingsText}),

      {"plain welcome", Plain(PageTemplate(PageWelcome)), Framed({IdHomePage}), {PictureWelcomeSide}},
      {"plain projector", Plain(PageTemplate(PageProjector)),
       Framed({IdProjectorPath, IdBrowseProjector, IdPreviewWindow, IdSettingsWindow}),
       {PictureProjectorSide}},
      {"plain installer", Plain(PageTemplate(PageInstaller)),
       Framed({IdInstallerPath, IdBrowseInstaller, IdMessages, IdCompress, IdInteractive, IdWindowsTarget}),
       {PictureInstallerSide}},
      {"plain action", Plain(PageTemplate(PageAction)),
       Framed({IdActionNothing, IdActionDisplaySettings, IdActionStartSaver, IdActionReadme, IdReadmePath,
               IdBrowseReadme}),
       {PictureInstallerSide}},
      {"plain ready", Plain(PageTemplate(PageReady)), Framed({IdTestAfterCreate}, IdFinish), {PictureReadySide}},
      {"plain settings screen", Plain(PageTemplate(PageSettingsScreen)),
       {IdSettingsPicture, IdBrowseSettingsPicture, IdWebLink, IdLinkUrl, IdLinkX, IdLinkY, IdLinkWidth,
        IdLinkHeight, IdSettingsOk, IdSettingsCancel},
       {PictureProjectorSide}},
      {"plain preview", Plain(PageTemplate(PagePreview)),
       {IdPreviewPicture, IdHasPreview, IdNoPreview, IdBrowsePreview, IdPreviewOk, IdPreviewCancel},
       {PictureProjectorSide}},
      {"plain messages", Plain(PageTemplate(PageMessages)),
       {IdMessageText, IdMessageText + 1, IdMessageText + 2, IdMessageText + 4, IdMessageOn, IdMessageOn + 1,
        IdMessageOn + 2, IdMessageOn + 4, IdMessagesReset, IdMessagesOk, IdMessagesCancel},
       {PictureProjectorSide}},
      {"plain text settings", Plain(PageTemplate(PageTextSettings)),
       {IdSaverLine, IdSaverLine + 1, IdSaverLine + 2, IdTextOk, IdTextCancel},
       {PictureProjectorSide}},

      {"progress", ProgressTemplate, {}, {PictureProgress}, true},
      {"plain progress", ProgressTemplate + PlainSkin, {}, {PictureProgressPlain}, true},
      {"NT progress", ProgressTemplate + NtSkinOffset, {}, {PictureProgressNt}, true},
  };
  // The two skins' templates of a message differ only in ways that follow from these fields, so
  // one row here yields two cases below.
  struct Message {
    const char* What;
    int Base;
    int Picture;
    bool ErrorIcon;
  };
  for (const Message& m : {Message{"about", MessageAbout, PictureAbout, false},
                           Message{"cannot create", MessageCannotCreate, PictureCannotCreate, true},
                           Message{"created", MessageCreated, PictureCreated, false},
                           Message{"read error", MessageReadError, PictureReadError, true},
                           Message{"not a BMP", MessageNotBmp, PictureNotBmp, true},
                           Message{"BMP too large", MessageBmpTooLarge, PictureBmpTooLarge, true},
                           Message{"not 256 colors", MessageNot256Colors, PictureNot256Colors, true},
                           Message{"not a projector", MessageNotProjector, PictureNotProjector, true}}) {
    // In the bitmap skin the whole message is one picture and no control has an id; the plain skin
    // has an OK button and at most an icon.
    cases.push_back({m.What, m.Base, {}, {m.Picture}, true});
    // The list stays empty when neither line below applies: "created" has no icon in the plain
    // skin, "about" has the program's, and the messages marked ErrorIcon have the error one.
    std::vector<int> icon;
    if (m.Base == MessageAbout) icon = {IconProgram};
    if (m.ErrorIcon) icon = {IconError};
    cases.push_back({m.What, Plain(m.Base), {IDOK}, icon, true});
  }
  return cases;
}

// Takes a copy so that the caller's list keeps its order. Sorting makes the order of controls in a
// template irrelevant, while a repeated id still counts, which a set would hide.
std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The check goes both ways: each row must find its template with exactly the listed contents, and
// each parsed template must be named by a row. A new template therefore needs a row in Cases() as
// well.
TEST(IdTable, EveryTemplateHoldsTheControlsAndPicturesItsNamesSay) {
  std::vector<detail::DialogTemplate> all;
  std::string error;
  ASSERT_TRUE(detail::ParseTemplates(detail::DialogTemplateText(), &all, &error)) << error;
  std::set<int> named;
  for (const TemplateCase& c : Cases()) {
    named.insert(c.Id);
    const detail::DialogTemplate* t = detail::FindTemplate(c.Id);
    // This one is an ASSERT because the lines below read through the pointer; the comparisons
    // further down are EXPECTs, so one run reports the differences of several templates.
    ASSERT_NE(t, nullptr) << c.What << ": no template " << c.Id;
    std::vector<int> controls, images;
    for (const detail::ControlTemplate& control : t->Controls) {
      // -1 marks a control without an id, such as a fixed label, and the rows do not list those.
      if (control.Id != -1) controls.push_back(control.Id);
      // Pictures and icons go into one list, so a row does not say which of the two an image is. A
      // picture that also has an id is counted in both lists.
      if (control.Kind == "picture" || control.Kind == "icon") images.push_back(control.Resource);
    }
    EXPECT_EQ(Sorted(controls), Sorted(c.Controls)) << c.What << " (template " << c.Id << ")";
    EXPECT_EQ(Sorted(images), Sorted(c.Images)) << c.What << " (template " << c.Id << ")";
    EXPECT_EQ(t->StaysAbove, c.StaysAbove) << c.What << " (template " << c.Id << ")";
  }
  // The set holds an id once at most, so the count is 1 for a named template and 0 for one that no
  // row mentions.
  for (const detail::DialogTemplate& t : all) EXPECT_EQ(named.count(t.Id), 1u) << "template " << t.Id << " has no name";
}

}  // namespace

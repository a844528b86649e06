// The wizard, driven by the scripted user through the headless backend.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app_support.h"
#include "frame/frame.h"
#include "platform/ui/headless.h"
#include "settings/settings.h"
#include "wizard/wizard.h"

namespace hl = ui::headless;
using namespace ui;

namespace {

class Wizard : public LumivertTest {
 protected:
  void SetUp() override {
    LumivertTest::SetUp();
    WriteAll(dir / "MOVIE.EXE", MakeProjector(50000));
  }
  void Skin(int skin) { WriteIni(std::string("Mode=") + (skin == 0 ? "2" : "8") + "\n"); }
  void ExpectPage(int template_id) {
    hl::Then([template_id] {
      EXPECT_EQ(hl::ActiveDialog().TemplateId, template_id) << hl::ActiveDialog().Describe();
    });
  }
  void Finish() {
    ASSERT_FALSE(hl::Failed()) << hl::FailureReport();
  }
};

TEST_F(Wizard, WholeRunInThePlainSkin) {
  Skin(100);
  ExpectPage(201);
  hl::Click(1003);
  ExpectPage(203);
  hl::TypeAndLeave(1101, dir / "MOVIE.EXE");
  hl::Click(1003);
  ExpectPage(204);
  hl::TypeAndLeave(1102, "setup");
  hl::Click(1003);
  ExpectPage(205);
  hl::Click(1003);
  ExpectPage(206);
  hl::Click(1006);
  hl::Click(IDOK);  // "The installer is created"
  EXPECT_EQ(Run("", false), 0);
  Finish();
  EXPECT_EQ(hl::Messages().back(), "Lumivert: The installer is created");
  EXPECT_TRUE(Exists(dir / "setup.exe"));
}

}  // namespace

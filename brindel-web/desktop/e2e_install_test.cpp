// The installed program, started with no setting at all, reaches the hall from the pack that was
// installed beside it.

#include "e2e_support.hpp"

namespace {

using namespace e2e;

#ifdef BRINDEL_INSTALLED_EXE
TEST(Installed, StartsWithNoSettingOnTheInstalledPack) {
    if (Display::get().name.empty()) GTEST_FAIL() << "no X server or WebKitWebDriver could be started";
    ASSERT_TRUE(std::filesystem::exists(BRINDEL_INSTALLED_EXE)) << "install the program first";
    Session s(std::nullopt, BRINDEL_INSTALLED_EXE);
    EXPECT_EQ(s.call("GET", "/title"), "Marvelin Brindel 1.0.15");
    EXPECT_TRUE(s.wait_text("CM1")) << s.body_text();
    EXPECT_EQ(s.path(), "/hall");
    // The pictures come from the installed pack too.
    EXPECT_EQ(s.script("const i = document.createElement('img'); i.src = 'fresques/cm1.svg';"
                       "document.getElementById('app').prepend(i);"
                       "return new Promise(r => { i.onload = () => r('shown'); i.onerror = () => r('broken'); });"),
              "shown");
    s.screenshot("installed-hall");
}
#endif

}  // namespace

// The installed program, started with no setting at all, reaches the hall from the pack that was
// installed beside it.

#include "e2e_support.hpp"

namespace {

using namespace e2e;

#ifdef BRINDEL_INSTALLED_EXE
TEST(Installed, StartsWithNoSettingOnTheInstalledPack) {
    if (Display::get().name.empty()) GTEST_FAIL() << "no X server or WebKitWebDriver could be started";
    namespace fs = std::filesystem;
    const fs::path installed = fs::path(BRINDEL_INSTALLED_EXE).parent_path().parent_path();
    ASSERT_TRUE(fs::exists(BRINDEL_INSTALLED_EXE)) << "install the program first";
    // A copy of the installed tree whose pack names one class its own way, so the hall shows
    // which pack was read (the build tree's pack would say "CM1").
    TempDir prefix;
    fs::copy(installed, prefix.path, fs::copy_options::recursive);
    const fs::path curriculum = prefix.path / "share/marvelin-brindel/content/api/contenu/curriculum.json";
    std::string text = read_file(curriculum);
    const std::string label = "\"label\": \"CM1\"";
    ASSERT_NE(text.find(label), std::string::npos);
    text.replace(text.find(label), label.size(), "\"label\": \"CM1 installé\"");
    std::ofstream(curriculum, std::ios::binary | std::ios::trunc) << text;

    Session s(std::nullopt, (prefix.path / "bin" / "brindel").string());
    EXPECT_TRUE(s.wait_text("CM1 installé")) << s.body_text();
    EXPECT_EQ(s.path(), "/hall");
    // The installed program of this version, titled by the screen it shows.
    EXPECT_NE(s.body_text().find("Marvelin Brindel · 1.0.15"), std::string::npos);
    EXPECT_TRUE(wait_for([&] { return s.call("GET", "/title") == "Les écoles — Marvelin Brindel"; }, 10s))
        << s.call("GET", "/title");
    // The pictures come from the installed pack too.
    EXPECT_EQ(s.script("const i = document.createElement('img'); i.src = 'fresques/cm1.svg';"
                       "document.getElementById('app').prepend(i);"
                       "return new Promise(r => { i.onload = () => r('shown'); i.onerror = () => r('broken'); });"),
              "shown");
    s.screenshot("installed-hall");
}
#endif

}  // namespace

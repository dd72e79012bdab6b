// The window tests of the shell: start, failure, unknown paths, content scripts, links, pictures.

#include "e2e_support.hpp"

namespace {

using namespace e2e;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(Window, BundledContentReachesTheHallTitledByItsHeading) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    EXPECT_TRUE(s.wait_text("CM1")) << s.body_text();
    EXPECT_EQ(s.path(), "/hall");
    // The window's title follows the screen's heading.
    EXPECT_TRUE(wait_for([&] { return s.call("GET", "/title") == "Les écoles — Marvelin Brindel"; }, 10s))
        << s.call("GET", "/title");
    EXPECT_NE(s.body_text().find("Marvelin Brindel · 1.0.15"), std::string::npos);
    s.screenshot("hall");
}

// A free loopback port has nothing listening on it, so the content fetch fails and the failure
// screen must appear.
TEST_F(Window, UnreachableServiceWithEmptyCacheShowsTheFailure) {
    Session s("http://127.0.0.1:" + std::to_string(brindel::testing::unused_loopback_port()));
    EXPECT_TRUE(s.wait_text("Le contenu n'a pas pu être chargé.")) << s.body_text();
    // The script returns '' when no paragraph matches, so the check below fails and prints the
    // body text instead of throwing.
    std::string message = s.script(
        "const p = [...document.querySelectorAll('p')].find(e => e.textContent.startsWith('curriculum.json: '));"
        "return p ? p.textContent : '';");
    // rfind with position 0 looks only at the start, which makes it a starts-with test.
    EXPECT_EQ(message.rfind("curriculum.json: ", 0), 0u) << s.body_text();
    s.screenshot("panne");
}

TEST_F(Window, UnknownPathShowsThePageNotFound) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    // An internal anchor without a handler is followed by the application's router.
    s.script("const a = document.createElement('a'); a.href = '/foo/bar'; a.textContent = 'x';"
             "document.getElementById('app').appendChild(a); a.click(); return '';");
    EXPECT_TRUE(s.wait_text("Page introuvable")) << s.body_text();
    // The address stays /foo/bar rather than going back to /hall, which shows the router kept the
    // unknown path.
    EXPECT_EQ(s.path(), "/foo/bar");
    s.screenshot("unknown-path");
}

TEST_F(Window, ScriptsInsideContentHtmlDoNotRun) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    // The same insertion the runtime uses for sheets: inner HTML of an element.
    s.script("const d = document.createElement('div'); d.id = 'sheet';"
             "d.innerHTML = '<script>document.body.dataset.ran = \"script\"</' + 'script>'"
             " + '<img src=\"data:,x\" onerror=\"document.body.dataset.ran = \\'handler\\'\">'"
             " + '<a id=\"js\" href=\"javascript:document.body.dataset.ran=\\'link\\'\">l</a>';"
             "document.getElementById('app').appendChild(d); document.getElementById('js').click(); return '';");
    // A fixed pause is used because the check is that nothing happens, so there is no event to
    // wait for.
    std::this_thread::sleep_for(1500ms);
    // The `|| 'nothing'` turns a missing dataset entry into a string that can be compared.
    EXPECT_EQ(s.script("return document.body.dataset.ran || 'nothing';"), "nothing");
    s.screenshot("content-scripts");
}

TEST_F(Window, WebLinksOpenInTheDesktopBrowser) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    // A browser of our own, registered as the desktop's handler of web addresses.
    const fs::path opened = s.home.path / "opened.txt";
    const fs::path browser = s.home.path / "browser.sh";
    std::ofstream(browser) << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
    // The script needs the execute bit, or the desktop could not launch it.
    fs::permissions(browser, fs::perms::owner_all);
    fs::create_directories(s.home.path / "data" / "applications");
    fs::create_directories(s.home.path / "config");
    std::ofstream(s.home.path / "data" / "applications" / "test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Navigateur\nExec=" << browser.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(s.home.path / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n"
           "x-scheme-handler/http=test-browser.desktop\n";

    // One link opens with target=_blank and the other in the same window. Both must reach the
    // desktop browser. prepend puts them first inside #app so they can be clicked.
    s.script("const app = document.getElementById('app');"
             "for (const [id, href, blank] of [['nouvelle', 'https://example.invalid/nouvelle', true],"
             "                                  ['meme', 'http://example.invalid/meme', false]]) {"
             "  const a = document.createElement('a'); a.id = id; a.href = href; a.textContent = id;"
             "  if (blank) { a.target = '_blank'; a.rel = 'noreferrer'; } app.prepend(a); }"
             "return '';");
    s.click("#nouvelle");
    s.click("#meme");
    // echo ends each URL with a newline, so matching the newline avoids accepting a URL that
    // merely starts with the expected one.
    auto both_opened = [&] {
        auto text = read_file(opened);
        return text.find("https://example.invalid/nouvelle\n") != std::string::npos &&
               text.find("http://example.invalid/meme\n") != std::string::npos;
    };
    // The launcher runs as a separate process, which is why the timeout is generous.
    EXPECT_TRUE(wait_for(both_opened, 20s)) << read_file(opened);
    // The window stays on the application's page.
    EXPECT_EQ(s.path(), "/hall");
    EXPECT_NE(s.body_text().find("CM1"), std::string::npos);
}

TEST_F(Window, ContentPicturesShowAndRelativeLinksKeepThePage) {
    Session s("file://" + std::string(BRINDEL_CONTENT_DIR));
    ASSERT_TRUE(s.wait_text("CM1"));
    // Pictures are named relative to the content folder, as in sheets and class records.
    s.script("const app = document.getElementById('app');"
             "for (const [id, src] of [['fresque', 'fresques/cm1.svg'], ['absente', 'fresques/absente.svg'],"
             "                         ['dehors', '../../pibou.png']]) {"
             "  const img = document.createElement('img'); img.id = id; img.src = src; app.prepend(img); }"
             "const a = document.createElement('a'); a.id = 'relatif'; a.href = 'autre-page'; a.textContent = 'lien';"
             "app.prepend(a); return '';");
    // A picture counts as 'loading' until complete is true. After that, naturalWidth 0 means it
    // failed and a positive width means it decoded.
    auto loaded = [&](const std::string& id) {
        return s.script("const i = document.getElementById('" + id + "');"
                        "return i.complete ? (i.naturalWidth > 0 ? 'shown' : 'broken') : 'loading';");
    };
    EXPECT_TRUE(wait_for([&] { return loaded("fresque") == "shown"; }, 20s)) << loaded("fresque");
    EXPECT_TRUE(wait_for([&] { return loaded("absente") == "broken"; }, 20s)) << loaded("absente");
    // Outside the content folder nothing is served from it (the portrait is the application's own).
    EXPECT_EQ(s.script("return document.getElementById('dehors').src;"), "brindel://app/pibou.png");
    s.screenshot("content-picture");

    // A page reload would remove the anchor added by script, so finding it still there, with the
    // path still /hall, shows the relative link was kept in-app.
    s.click("#relatif");
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(s.path(), "/hall");
    EXPECT_EQ(s.script("return document.getElementById('relatif') ? 'kept' : 'reloaded';"), "kept");
}

TEST_F(Window, RetryAfterAFailureLoadsTheContent) {
    // A service that is down at first, then serves the bundled pack.
    std::atomic<bool> down{true};
    httplib::Server service;
    service.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        if (down) {
            res.status = 503;
            return;
        }
        // The request path loses its leading '/', so /curriculum.json reads curriculum.json from
        // the content folder.
        res.set_content(read_file(fs::path(BRINDEL_CONTENT_DIR) / req.path.substr(1)), "application/json");
    });
    // The port is bound before listening starts, so it is known before the Session is built.
    const int port = service.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { service.listen_after_bind(); });
    {
        Session s("http://127.0.0.1:" + std::to_string(port));
        // The same address as the first test, but this server answers 503, so the message carries
        // the HTTP status.
        EXPECT_TRUE(s.wait_text("curriculum.json: HTTP 503 Service Unavailable")) << s.body_text();
        down = false;
        // The failure screen's link to /hall is the retry, and by now the service answers.
        s.click("a[href='/hall']");
        EXPECT_TRUE(s.wait_text("CM1")) << s.body_text();
        EXPECT_EQ(s.path(), "/hall");
        // A history length of 1 shows the retry replaced the entry rather than pushing a new one.
        EXPECT_EQ(s.script("return String(history.length);"), "1");
    }
    // stop() makes listen_after_bind return; without it, join would block forever.
    service.stop();
    serving.join();
}

}  // namespace

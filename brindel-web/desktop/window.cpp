#include "window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "desktop_host.hpp"
#include "glib_loop.hpp"
#include "log.hpp"
#include "page_fonts.hpp"
#include "probe.hpp"
#include "rendering.hpp"
#include "screens/shell.hpp"
#include "ui/bridge.hpp"
#include "ui/node.hpp"
#include "ui/router.hpp"
#include "ui/runtime.hpp"
#include "voice/espeak_voice.hpp"

namespace brindel {

extern const std::span<const unsigned char> kBridgeScript;
extern const std::span<const unsigned char> kPibouPng;

namespace {

constexpr const char* kScheme = "brindel";
constexpr const char* kOrigin = "brindel://app";

// Only our own script runs; content (raw HTML in sheets) can neither load nor inline scripts.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
    "img-src 'self' data: blob: https: http:; connect-src 'none'; frame-src 'none'; object-src 'none'; "
    "base-uri 'self'; form-action 'none'";

struct WindowState {
    std::string page;
    GlibLoop loop;
    Host host;
    ui::History history{"/"};
    std::unique_ptr<ui::Bridge> bridge;
    std::unique_ptr<ui::Runtime> runtime;
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;
    // Work held until the first screen is on the display (see Host::after_first_screen).
    bool first_screen_shown = false;
    std::vector<std::function<void()>> after_first_screen;
};

// A page that never reports its first screen (a script error) still gets its content and voice.
constexpr std::int64_t kFirstScreenPatienceMs = 4000;

void first_screen_shown(WindowState* app) {
    if (app->first_screen_shown) return;
    app->first_screen_shown = true;
    probe::stamp("first-screen-reported");
    for (auto& work : std::exchange(app->after_first_screen, {})) work();
}

void evaluate(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void respond(WebKitURISchemeRequest* request, const void* bytes, std::size_t size, const char* mime) {
    GBytes* b = g_bytes_new(bytes, size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(b);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(response, mime);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(b);
}

void refuse(WebKitURISchemeRequest* request, const std::string& why) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

const char* picture_type(std::string_view name) {
    static constexpr std::pair<std::string_view, const char*> types[] = {
        {".svg", "image/svg+xml"}, {".png", "image/png"},   {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},   {".gif", "image/gif"},   {".avif", "image/avif"},
    };
    for (const auto& [extension, type] : types) {
        if (name.ends_with(extension)) return type;
    }
    return nullptr;
}

// The pictures of the content folder, fetched from the service's address: the page refers to
// them relative to that folder, and sees them on its own origin whatever the address's scheme
// (the bundled pack is a file address, which a page of this origin could not show).
void serve_content_picture(WindowState* app, WebKitURISchemeRequest* request, const std::string& escaped) {
    char* name = g_uri_unescape_string(escaped.c_str(), "/");
    std::optional<std::string> url = name ? content_file_url(app->host, name) : std::nullopt;
    const char* type = name ? picture_type(name) : nullptr;
    g_free(name);
    if (!url || !type) return refuse(request, "not a picture of the content: " + escaped);
    g_object_ref(request);
    app->host.http(HttpRequest{"GET", *url, std::nullopt}, [request, type, escaped](HttpResult result) {
        if (auto* r = std::get_if<HttpResponse>(&result); r && is_success(r->status)) {
            respond(request, r->body.data(), r->body.size(), type);
        } else {
            refuse(request, escaped + ": " + (r ? status_text(r->status) : std::get<TransportError>(result).message));
        }
        g_object_unref(request);
    });
}

constexpr std::string_view kContentFolder = "/api/contenu/";

void serve(WebKitURISchemeRequest* request, gpointer data) {
    auto* app = static_cast<WindowState*>(data);
    std::string path = webkit_uri_scheme_request_get_path(request);
    probe::stamp(("request:" + path).c_str());
    if (path == "/bridge.js") return respond(request, kBridgeScript.data(), kBridgeScript.size(), "text/javascript");
    if (path == "/pibou.png") return respond(request, kPibouPng.data(), kPibouPng.size(), "image/png");
    for (const PageFont& font : kPageFonts)
        if (path == font.path) return respond(request, font.bytes.data(), font.bytes.size(), "font/woff2");
    if (path.starts_with(kContentFolder)) return serve_content_picture(app, request, path.substr(kContentFolder.size()));
    // Every other path is a location of the application: the shell page, which starts there,
    // carrying the screen already rendered so that it shows without a round trip.
    std::string page = app->page;
    const std::size_t end = page.rfind("</body>");
    if (app->bridge && end != std::string::npos) {
        page.insert(end, "<script type=\"application/json\" id=\"brindel-premier-ecran\">" +
                             app->bridge->page_snapshot() + "</script>");
    }
    respond(request, page.data(), page.size(), "text/html; charset=utf-8");
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* app = static_cast<WindowState*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    if (auto error = app->bridge->receive(text)) spdlog::warn("page message ignored: {}", *error);
    g_free(text);
}

bool is_web_address(const char* uri) {
    return uri && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://"));
}

void open_outside(const char* uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
        spdlog::warn("could not open {}: {}", uri, error ? error->message : "no browser");
        g_clear_error(&error);
    }
}

// The page never leaves the application's own pages. A web address the pupil follows (a link
// clicked, or one meant for a new window) opens in the desktop's browser; anything else is
// refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const WebKitNavigationType how = webkit_navigation_action_get_navigation_type(action);
    const bool followed = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || how == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    // The application's own page loads and reloads; its links are routed by the bridge, so a
    // link the page would follow itself (a relative one in a sheet) never replaces it.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && g_str_has_prefix(uri, "brindel://app/") &&
        !followed && how != WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED && how != WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (followed && webkit_navigation_action_is_user_gesture(action) && is_web_address(uri)) {
        open_outside(uri);
    } else {
        spdlog::info("navigation to {} refused", uri ? uri : "");
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The window is named after the page, which the router titles after each screen's heading.
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer window) {
    const gchar* title = webkit_web_view_get_title(view);
    if (title && *title) gtk_window_set_title(GTK_WINDOW(window), title);
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<WindowState*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "brindel");
    webkit_application_info_set_version(info, 1, 0, 15);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

// The tutor's portrait stands for the program in the task bar and the window switcher.
void set_window_icon(GtkWindow* window) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return;
    if (gdk_pixbuf_loader_write(loader, kPibouPng.data(), kPibouPng.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* portrait = gdk_pixbuf_loader_get_pixbuf(loader)) {
            // Centred on a square, so that no window manager stretches it.
            const int w = gdk_pixbuf_get_width(portrait);
            const int h = gdk_pixbuf_get_height(portrait);
            const int side = std::max(w, h);
            GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
            gdk_pixbuf_fill(icon, 0);
            gdk_pixbuf_copy_area(portrait, 0, 0, w, h, icon, (side - w) / 2, (side - h) / 2);
            gtk_window_set_icon(window, icon);
            g_object_unref(icon);
        }
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

// ---- printing ------------------------------------------------------------------------------

// One document being printed: a web view of its own, off screen, in which the document is
// loaded; the print operation runs once it has loaded.
struct PrintRun {
    WindowState* app;
    PrintDone done;
    GtkWidget* offscreen = nullptr;
    WebKitWebView* view = nullptr;
    std::string pdf;  // a file to print to without a dialog, else empty
    bool started = false;
};

void finish_print(PrintRun* run, std::optional<std::string> error) {
    // After the operation's signal returns: the view goes with the window it sits in.
    auto done = std::move(run->done);
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* r = static_cast<PrintRun*>(data);
            gtk_widget_destroy(r->offscreen);
            delete r;
            return G_SOURCE_REMOVE;
        },
        run);
    if (done) done(std::move(error));
}

void on_print_finished(WebKitPrintOperation* op, gpointer data) {
    finish_print(static_cast<PrintRun*>(data), std::nullopt);
    g_object_unref(op);
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* run = static_cast<PrintRun*>(data);
    spdlog::warn("printing failed: {}", error ? error->message : "unknown error");
    // "finished" follows "failed": only the first report counts.
    if (run->done) {
        auto done = std::move(run->done);
        run->done = nullptr;
        done(std::string("L'impression a échoué : ") + (error ? error->message : "erreur inconnue") + ".");
    }
}

void on_print_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* run = static_cast<PrintRun*>(data);
    if (event != WEBKIT_LOAD_FINISHED || run->started) return;
    run->started = true;
    WebKitPrintOperation* op = webkit_print_operation_new(view);
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size_and_default_margins(setup, a4);
    gtk_paper_size_free(a4);
    webkit_print_operation_set_page_setup(op, setup);
    g_object_unref(setup);
    g_signal_connect(op, "finished", G_CALLBACK(on_print_finished), run);
    g_signal_connect(op, "failed", G_CALLBACK(on_print_failed), run);
    if (!run->pdf.empty()) {
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gchar* uri = g_filename_to_uri(run->pdf.c_str(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
        g_free(uri);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        webkit_print_operation_set_print_settings(op, settings);
        g_object_unref(settings);
        webkit_print_operation_print(op);
        return;
    }
    if (webkit_print_operation_run_dialog(op, GTK_WINDOW(run->app->window)) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        // A cancelled dialog reports nothing more.
        finish_print(run, std::string("Impression annulée."));
        g_object_unref(op);
    }
}

// Prints a document built by a screen. BRINDEL_PRINT_TO_PDF names a file to print to without
// the dialog (for automated checks).
void print_document(WindowState* app, PrintJob job, PrintDone done) {
    auto* run = new PrintRun();
    run->app = app;
    run->done = std::move(done);
    if (auto pdf = app->host.env ? app->host.env("BRINDEL_PRINT_TO_PDF") : std::nullopt) run->pdf = *pdf;
    run->offscreen = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(run->offscreen), 794, 1123);
    run->view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    WebKitSettings* ws = webkit_web_view_get_settings(run->view);
    // The document is ours and static: no script runs in it.
    webkit_settings_set_enable_javascript(ws, FALSE);
    gtk_container_add(GTK_CONTAINER(run->offscreen), GTK_WIDGET(run->view));
    gtk_widget_show_all(run->offscreen);
    g_signal_connect(run->view, "load-changed", G_CALLBACK(on_print_loaded), run);
    webkit_web_view_load_html(run->view, job.html.c_str(), "about:blank");
}

}  // namespace

std::string shell_page(std::string_view title, std::string_view style_sheet) {
    std::string page;
    page.reserve(style_sheet.size() + 1024);
    // Relative addresses in content (pictures of sheets and classes) are relative to the content
    // folder, which the scheme serves from the service's address.
    page += "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><base href=\"/api/contenu/\">";
    page += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    page += kPolicy;
    page += "\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
    page += ui::escape_html(title);
    page += "</title>";
    // The faces of the first screen are fetched while the page is parsed, not once its first
    // screen is laid out: text waits for its face.
    for (const PageFont& font : kPageFonts) {
        if (!font.first_screen) continue;
        page += "<link rel=\"preload\" as=\"font\" type=\"font/woff2\" crossorigin href=\"";
        page += font.path;
        page += "\">";
    }
    page += "<style>";
    page += style_sheet;
    page += "</style><script src=\"/bridge.js\" defer></script></head>"
            "<body class=\"min-h-screen bg-background text-foreground antialiased\"><div id=\"app\"></div></body></html>";
    return page;
}

int run_window(const WindowSettings& settings) {
    probe::stamp("run-window");
    gtk_init(nullptr, nullptr);
    probe::stamp("gtk-init");
    auto app = std::make_unique<WindowState>();
    app->page = shell_page(settings.title, settings.style_sheet);

    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, kScheme, serve, app.get(), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    if (settings.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), app.get());
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "brindel");
    g_signal_connect(content, "script-message-received::brindel", G_CALLBACK(on_message), app.get());

    app->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             content, "is-controlled-by-automation", settings.automation, nullptr));
    g_object_unref(content);
    probe::stamp("view-created");
    WebKitSettings* ws = webkit_web_view_get_settings(app->view);
    webkit_settings_set_enable_developer_extras(ws, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(ws, FALSE);
    // WebDriver's screenshots wait for a composited frame: automated sessions keep compositing.
    if (!settings.automation && paint_without_compositing(rendering_facts())) {
        webkit_settings_set_hardware_acceleration_policy(ws, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        spdlog::info("no GPU: painting without compositing");
    }
    g_signal_connect(app->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    // Starts the web process now, so that it boots while the interface is built; the page's
    // requests are served from the main loop, once everything below is in place.
    probe::stamp("load-uri");
    webkit_web_view_load_uri(app->view, (std::string(kOrigin) + "/").c_str());

    app->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(app->window), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(app->window), 1200, 800);
    set_window_icon(GTK_WINDOW(app->window));
    gtk_container_add(GTK_CONTAINER(app->window), GTK_WIDGET(app->view));
    g_signal_connect(app->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(app->view, "notify::title", G_CALLBACK(on_title_changed), app->window);
    gtk_widget_show_all(app->window);
    probe::stamp("shown");

    WebKitWebView* view = app->view;
    app->host = make_desktop_host(Loop{[loop = &app->loop](std::function<void()> f) { loop->post(std::move(f)); },
                                       [loop = &app->loop](std::int64_t ms, std::function<void()> f) {
                                           loop->schedule(ms, std::move(f));
                                       }},
                                  [view](std::string_view script) { evaluate(view, std::string(script)); });
    // The French voice; BRINDEL_SPEECH_WAV sends it to that file instead of the sound device.
    std::optional<std::filesystem::path> wav;
    if (auto path = app->host.env("BRINDEL_SPEECH_WAV"); path && !path->empty()) wav = std::filesystem::path(*path);
    WindowState* state = app.get();
    app->host.after_first_screen = [state](std::function<void()> work) {
        if (state->first_screen_shown) {
            work();
        } else {
            state->after_first_screen.push_back(std::move(work));
        }
    };
    app->loop.schedule(kFirstScreenPatienceMs, [state] { first_screen_shown(state); });
    // The voice opens once the first screen is shown, ready before a pupil can press "Écouter".
    app->host.voice = voice::make_espeak_voice(app->host.loop, std::move(wav), [state](std::function<void()> open) {
        when_first_screen_shown(state->host, std::move(open));
    });
    if (settings.once_shown) when_first_screen_shown(app->host, settings.once_shown);
    app->host.print = [state](PrintJob job, PrintDone done) { print_document(state, std::move(job), std::move(done)); };
    const bool probing = probe::enabled();
    const bool screen_change = probing && probe::measures_screen_change();
    app->bridge = std::make_unique<ui::Bridge>([view, probing, screen_change](const std::string& json) {
        probe::stamp("bridge-send");
        evaluate(view, "window.brindelBridge.receive(" + json + ");");
        // The hall's first screen with content is its grid of class cards.
        if (probing) probe::check_painted(view, "#app a[href^=\"/classe/\"]", screen_change);
    });
    app->bridge->on_painted([state] { first_screen_shown(state); });
    app->runtime = std::make_unique<ui::Runtime>(app->loop, app->bridge->sink());
    app->bridge->attach(*app->runtime, &app->history);
    app->runtime->mount(ui::component(App, static_cast<const Host*>(&app->host), &app->history));

    probe::stamp("mounted");
    gtk_main();

    app->runtime->unmount();
    return 0;
}

}  // namespace brindel

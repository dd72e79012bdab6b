// A bare WebKitGTK window showing one static page: what start-up costs without the application.
// Given a folder and a selector, it shows the folder's index.html instead (served with the files
// beside it, on the application's scheme), to measure a screen of the application as plain HTML.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <sstream>
#include <string>

#include "probe.hpp"

namespace {

// Empty unless the program gets exactly two arguments, and empty means the inline page is shown.
// When set, each request path is appended to it as is, so "/" plus "index.html" reads
// "<folder>/index.html".
std::string g_folder;
// The default matches the list items of the inline page. In folder mode it is replaced by the
// second argument and handed to the probe once loading finishes.
std::string g_selector = "li";

// Chosen by extension alone, so "/img/logo.svg" gets "image/svg+xml". Any other extension, or
// none, is sent as "application/octet-stream".
const char* type_of(const std::string& path) {
    if (path.ends_with(".html")) return "text/html; charset=utf-8";
    if (path.ends_with(".svg")) return "image/svg+xml";
    if (path.ends_with(".png")) return "image/png";
    if (path.ends_with(".woff2")) return "font/woff2";
    return "application/octet-stream";
}

// Answers every "brindel:" request from the folder: the whole file is read into memory and then
// handed to WebKit as one stream with its size and type.
void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path == "/") path = "/index.html";
    std::ifstream in(g_folder + path, std::ios::binary);
    std::ostringstream body;
    // A path holding "..", a file that will not open, or a read that fails is answered with a
    // not-found error carrying the path. An empty file inserts no characters, which sets failbit,
    // so it is reported as not found too.
    if (path.find("..") != std::string::npos || !in || !(body << in.rdbuf())) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const std::string text = std::move(body).str();
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The stream holds its own reference to the bytes, so both local references can be dropped
    // right after finishing.
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), type_of(path));
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    brindel::probe::stamp("main");
    gtk_init(&argc, &argv);
    brindel::probe::stamp("gtk-init");
    if (argc == 3) {
        g_folder = argv[1];
        g_selector = argv[2];
        webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "brindel", serve, nullptr, nullptr);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    brindel::probe::stamp("view-created");
    if (g_folder.empty()) {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                                  "<!doctype html><html><head><meta charset=\"utf-8\"><title>Baseline</title></head>"
                                  "<body><main><h1>Les classes</h1><ul><li>CP</li><li>CE1</li></ul></main></body></html>",
                                  "about:blank");
    } else {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "brindel://app/");
    }
    // The paint check is connected only while probing is on. It runs at WEBKIT_LOAD_FINISHED,
    // looking for the selector in whichever page was loaded.
    if (brindel::probe::enabled()) {
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                             if (e == WEBKIT_LOAD_FINISHED) brindel::probe::check_painted(v, g_selector.c_str());
                         }),
                         nullptr);
    }
    brindel::probe::stamp("load-uri");
    gtk_widget_show_all(window);
    brindel::probe::stamp("shown");
    gtk_main();
    return 0;
}

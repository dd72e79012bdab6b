// A bare WebKitGTK window showing one static page: what start-up costs without the application.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "probe.hpp"

int main(int argc, char** argv) {
    brindel::probe::stamp("main");
    gtk_init(&argc, &argv);
    brindel::probe::stamp("gtk-init");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    brindel::probe::stamp("view-created");
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              "<!doctype html><html><head><meta charset=\"utf-8\"><title>Baseline</title></head>"
                              "<body><main><h1>Les classes</h1><ul><li>CP</li><li>CE1</li></ul></main></body></html>",
                              "about:blank");
    if (brindel::probe::enabled()) {
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                             if (e == WEBKIT_LOAD_FINISHED) brindel::probe::check_painted(v, "li");
                         }),
                         nullptr);
    }
    brindel::probe::stamp("load-uri");
    gtk_widget_show_all(window);
    brindel::probe::stamp("shown");
    gtk_main();
    return 0;
}

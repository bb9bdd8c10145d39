#include "application.h"

#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app_context.h"
#include "bridge.h"
#include "desktop.h"
#include "event_hub.h"
#include "gobject_ptr.h"
#include "media_permission.h"
#include "notifications.h"
#include "options.h"
#include "plugins/plugins.h"
#include "rendering.h"
#include "scheme_handler.h"
#include "settings_notice.h"
#include "stack_thread.h"
#include "tray.h"
#include "url_pattern.h"
#include "web_window.h"

namespace quoril {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
constexpr guint kWebProcessMemoryLimitMb = 1024;

// Every load decodes the page's files here, the script alone over a megabyte. glibc raises its
// mmap threshold to the largest block freed so far, so later ones land in the heap, which it
// trims only once twice that much lies free at its top: a fixed threshold hands each large
// buffer back to the system as soon as WebKit is done with it. A user's own tuning stands.
void return_large_buffers_to_system() {
  const char* tunables = g_getenv("GLIBC_TUNABLES");
  if (g_getenv("MALLOC_MMAP_THRESHOLD_") != nullptr ||
      (tunables != nullptr && std::strstr(tunables, "glibc.malloc.mmap_threshold") != nullptr))
    return;
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // glibc's own starting value
}

[[noreturn]] void abort_with(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

// The running application: owns the GTK application, the web context, the window and the
// bridge between the page and the command handlers.
class App {
 public:
  App(AppContext context, Options options, bool software_painting, std::vector<Plugin> plugins,
      const std::function<void(CommandRouter&)>& own_commands, Desktop& desktop)
      : context_(std::move(context)),
        options_(std::move(options)),
        software_painting_(software_painting),
        plugins_(std::move(plugins)),
        router_(context_.access()),
        origin_(options_.dev_url.empty() ? kAppOrigin : origin_of(options_.dev_url)),
        desktop_(desktop) {
    PluginHost host{events_, resources_};
    for (const auto& p : plugins_)
      p.install(router_, context_.config, host);
    resources_.install(router_);
    install_app_commands(router_, context_.config);
    install_event_commands(router_, events_);
    install_path_commands(router_, standard_dirs());
    tray_.install(router_);
    own_commands(router_);
  }

  bool build() {
    const char* id = context_.config.identifier.c_str();
    if (!g_application_id_is_valid(id))
      return false;
    app_.reset(gtk_application_new(id, G_APPLICATION_DEFAULT_FLAGS));
    GError* raw = nullptr;
    if (!g_application_register(G_APPLICATION(app_.get()), nullptr, &raw)) {
      // Without a session bus there is no single-instance name to claim; run on our own.
      GErrorPtr err(raw);
      std::fprintf(stderr, "QuorilIM: running without single-instance support: %s\n",
                   err ? err->message : "unknown error");
      app_.reset(gtk_application_new(id, G_APPLICATION_NON_UNIQUE));
    }
    g_signal_connect(app_.get(), "activate", G_CALLBACK(on_activate), this);
    return true;
  }

  int run() {
    char* argv0[] = {nullptr};
    return g_application_run(G_APPLICATION(app_.get()), 0, argv0);
  }

 private:
  static void on_activate(GtkApplication*, gpointer self) {
    auto* app = static_cast<App*>(self);
    app->window_ ? app->reopen() : app->open_main_window();
  }

  // Launching the app again while it runs brings its window back.
  void reopen() {
    window_->show();
    window_->unminimize();
    window_->set_focus();
  }

  void open_main_window() {
    web_context_.reset(make_web_context());
    register_app_scheme(web_context_.get(), context_.assets);
    allow_app_notifications(web_context_.get(), origin_);
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
      g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(on_automation), this);
    }
    content_.reset(webkit_user_content_manager_new());
    std::vector<std::string> scripts;
    for (const auto& p : plugins_)
      scripts.push_back(p.init_script);
    bridge_ = std::make_unique<Bridge>(content_.get(), router_, "main", origin_, scripts);
    // Tests that drive the window see every command the page asked for.
    if (const char* log = g_getenv("QUORIL_COMMAND_LOG"); options_.automation && log != nullptr)
      bridge_->record_calls(log);
    if (options_.dev_url.empty())
      add_settings_notice(content_.get(), kAppOrigin);
    events_.attach(*bridge_);

    const WindowConfig* config = context_.config.window("main");
    // Taskbars and window switchers show this; a missing file just leaves the generic icon.
    GCharPtr icon(
        g_build_filename(standard_dirs().at("Resource").c_str(), "icons", "128x128.png", nullptr));
    gtk_window_set_default_icon_from_file(icon.get(), nullptr);
    WebWindowHooks hooks;
    hooks.close_requested = [this] {
      if (!events_.has_listeners(kCloseRequestedEvent))
        return false;
      events_.emit(kCloseRequestedEvent, nullptr);
      return true;
    };
    hooks.resized = [this](Size s) {
      events_.emit(kResizedEvent, Json{{"width", s.width}, {"height", s.height}});
    };
    hooks.page_committed = [this] { events_.clear(); };
    hooks.open_external = [this](const std::string& uri) {
      if (context_.access().opener_allows("main", uri))
        (void)desktop_.open_uri(uri);
    };
    window_ = std::make_unique<WebWindow>(
        WebWindow::Setup{app_.get(), config, web_context_.get(), content_.get(), origin_,
                         options_.automation, software_painting_},
        std::move(hooks));
    bridge_->attach(window_->view());
    allow_app_media(window_->view(), origin_);
    // A click on a notification brings the window forward the way a second launch does.
    notifications_ =
        std::make_unique<DesktopNotifications>(window_->view(), origin_, [this] { reopen(); });
    install_window_commands(router_, *window_);
    router_.add("plugin:webview|internal_toggle_devtools", sync_handler([this](const Call&) {
#ifdef NDEBUG
                  return Result<Json>(Error{"developer tools are off in release builds"});
#else
                  WebKitWebInspector* inspector = webkit_web_view_get_inspector(window_->view());
                  webkit_web_inspector_get_web_view(inspector) != nullptr
                      ? webkit_web_inspector_close(inspector)
                      : webkit_web_inspector_show(inspector);
                  return Result<Json>(Json(nullptr));
#endif
                }));
    // The start page is served at the root so the interface's router starts on its home route.
    const std::string page = config->url == "index.html" ? "" : config->url;
    window_->load(options_.dev_url.empty() ? origin_ + "/" + page : options_.dev_url);
  }

  // Icons and other bundled files sit in "resources" beside the executable.
  static StandardDirs standard_dirs() {
    GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
    GCharPtr exe_dir(g_path_get_dirname(exe ? exe.get() : "."));
    const auto in = [](const char* base) {
      GCharPtr dir(g_build_filename(base, "QuorilIM", nullptr));
      return std::string(dir.get());
    };
    GCharPtr resources(g_build_filename(exe_dir.get(), "resources", nullptr));
    return {{"Resource", resources.get()},
            {"AppData", in(g_get_user_data_dir())},
            {"AppConfig", in(g_get_user_config_dir())},
            {"AppCache", in(g_get_user_cache_dir())},
            {"Home", g_get_home_dir()},
            {"Temp", g_get_tmp_dir()}};
  }

  static WebKitWebContext* make_web_context() {
    GCharPtr data(g_build_filename(g_get_user_data_dir(), "QuorilIM", nullptr));
    GCharPtr cache(g_build_filename(g_get_user_cache_dir(), "QuorilIM", nullptr));
    GObjectPtr<WebKitWebsiteDataManager> store(webkit_website_data_manager_new(
        "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr));
    // A messenger stays open all day, so its web process gets a ceiling of its own instead of
    // WebKit's default (the machine's memory, up to 3 GB): past a third of it WebKit drops caches
    // and collects garbage, past half it also discards compiled code. The interface stays well
    // below a third in normal use, so this only acts once something has grown, and the process
    // is never killed for it (no kill threshold).
    std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)>
        pressure(webkit_memory_pressure_settings_new(), webkit_memory_pressure_settings_free);
    webkit_memory_pressure_settings_set_memory_limit(pressure.get(), kWebProcessMemoryLimitMb);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                    store.get(), "memory-pressure-settings",
                                                    pressure.get(), nullptr));
    // One page that never navigates away: a browser's large memory and back/forward caches
    // would only hold copies; the HTTP disk cache stays for avatars and pictures. (The
    // document-viewer model would also drop that disk cache and every picture scrolled out of
    // view, to save about 1 MB at start.)
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    return context;
  }

  static void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* app = static_cast<App*>(self);
    std::unique_ptr<WebKitApplicationInfo, decltype(&webkit_application_info_unref)> info(
        webkit_application_info_new(), webkit_application_info_unref);
    webkit_application_info_set_name(info.get(), app->context_.config.main_binary_name.c_str());
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
  }

  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self) {
    auto* app = static_cast<App*>(self);
    return app->window_ ? app->window_->view() : nullptr;
  }

  AppContext context_;
  Options options_;
  bool software_painting_;
  std::vector<Plugin> plugins_;
  CommandRouter router_;
  std::string origin_;
  Desktop& desktop_;
  EventHub events_;
  ResourceIds resources_;
  TrayFacility tray_{events_, resources_};
  // Declared in dependency order: the window goes first, the GTK application last.
  GObjectPtr<GtkApplication> app_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitUserContentManager> content_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<WebWindow> window_;
  std::unique_ptr<DesktopNotifications> notifications_;
};

// Collects the plugins and command handlers, then builds the application from a context.
class AppBuilder {
 public:
  AppBuilder& plugin(Plugin p) {
    plugins_.push_back(std::move(p));
    return *this;
  }
  AppBuilder& invoke_handler(std::function<void(CommandRouter&)> install) {
    own_commands_ = std::move(install);
    return *this;
  }
  std::unique_ptr<App> build(AppContext context, Options options, Desktop& desktop) {
    // The window's class, which the desktop entry's StartupWMClass names.
    g_set_prgname(context.config.main_binary_name.c_str());
    const RenderingChoice rendering = prepare_rendering();
    if (!gtk_init_check(nullptr, nullptr))
      return nullptr;
    const bool software_painting = rendering.software;
    auto app = std::make_unique<App>(std::move(context), std::move(options), software_painting,
                                     std::move(plugins_), own_commands_, desktop);
    return app->build() ? std::move(app) : nullptr;
  }

 private:
  std::vector<Plugin> plugins_;
  std::function<void(CommandRouter&)> own_commands_;
};

}  // namespace

int run(int argc, char** argv) {
  return_large_buffers_to_system();
  auto options = parse_options(argc, argv, g_getenv("QUORIL_DEV_URL"));
  if (!options) {
    std::fprintf(stderr, "QuorilIM: %s\n", options.error().message.c_str());
    return 2;
  }
  if (options.value().version) {
    auto config = parse_app_config(embedded_app_config());
    std::printf("%s\n", config ? config.value().version.c_str() : "unknown");
    return 0;
  }
  GioDesktop desktop;
  PosixProcess process(argc, argv);
  AppBuilder builder;
  builder.plugin(opener_plugin(desktop))
      .plugin(process_plugin(process))
      .plugin(updater_plugin(UpdaterSetup{options.value().updater_endpoint,
                                          options.value().updater_pubkey, process.executable()},
                             process))
      .invoke_handler([&process](CommandRouter& r) { install_own_commands(r, process); });

  std::optional<Result<AppContext>> context;
  const bool started = run_on_thread_with_stack(kContextStack, [&context] {
    context.emplace(build_app_context(embedded_app_config(), embedded_assets()));
  });
  if (!started)
    abort_with("unable to create thread with 8MiB stack");
  if (!context->ok()) {
    std::fprintf(stderr, "QuorilIM: %s\n", context->error().message.c_str());
    return 101;
  }

  auto app = builder.build(std::move(*context).value(), std::move(options).value(), desktop);
  if (!app)
    abort_with("error while building desktop application");
  return app->run();
}

}  // namespace quoril

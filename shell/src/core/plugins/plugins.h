#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app_config.h"
#include "command_router.h"
#include "event_hub.h"
#include "native.h"
#include "resource_ids.h"

namespace quoril {

// What the application lends its plugins: the page's event listeners and the resource ids.
struct PluginHost {
  EventHub& events;
  ResourceIds& resources;
};

// A facility that adds commands and, optionally, a script that runs at the start of every page.
struct Plugin {
  std::string name;
  std::string init_script;
  std::function<void(CommandRouter&, const AppConfig&, PluginHost&)> install;
};

// Where updates come from and go. The endpoint and key default to the build's configuration;
// debug builds may name others on the command line (the updater tests do).
struct UpdaterSetup {
  std::string endpoint;
  std::string pubkey;
  std::filesystem::path executable;
};

Plugin opener_plugin(Desktop& desktop);
Plugin process_plugin(ProcessControl& process);
Plugin updater_plugin(UpdaterSetup setup, ProcessControl& process);

// Built-in facilities of the shell.
void install_app_commands(CommandRouter& router, const AppConfig& config);
void install_event_commands(CommandRouter& router, EventHub& events);
void install_window_commands(CommandRouter& router, NativeWindow& window);

// Named base directories ("Resource", "AppData", "AppConfig", "AppCache", "Home", "Temp").
using StandardDirs = std::map<std::string, std::string, std::less<>>;
void install_path_commands(CommandRouter& router, const StandardDirs& dirs);

// The program's own commands: app_quit and greet.
void install_own_commands(CommandRouter& router, ProcessControl& process);

// Scripts compiled in from src/scripts.
std::string_view link_click_script();
std::string_view bridge_script_template();

}  // namespace quoril

/*
 * Turns the JSON application configuration into an AppConfig. Required keys are read with at(),
 * which throws when a key is missing or has the wrong type, and optional keys through value() with
 * defaults; json exceptions are caught and returned as an Error. A configuration that parses but
 * declares no window is also refused.
 */
#include "app_config.h"

#include <nlohmann/json.hpp>

namespace quoril {
namespace {

using json = nlohmann::json;

WindowConfig parse_window(const json& j) {
  WindowConfig w;
  w.label = j.at("label").get<std::string>();
  // A window without a url opens "index.html".
  w.url = j.value("url", "index.html");
  w.title = j.value("title", "");
  w.width = j.at("width").get<int>();
  w.height = j.at("height").get<int>();
  w.min_width = j.value("minWidth", 0);
  w.min_height = j.value("minHeight", 0);
  w.resizable = j.value("resizable", true);
  w.decorations = j.value("decorations", true);
  w.visible = j.value("visible", true);
  w.focus = j.value("focus", true);
  return w;
}

Capability parse_capability(const json& j) {
  Capability c;
  c.identifier = j.at("identifier").get<std::string>();
  c.windows = j.at("windows").get<std::vector<std::string>>();
  // Permissions map each facility to its operations; {"dialog": ["open"]} yields the command
  // "plugin:dialog|open".
  for (const auto& [facility, ops] : j.at("permissions").items()) {
    for (const auto& op : ops) {
      c.commands.insert("plugin:" + facility + "|" + op.get<std::string>());
    }
  }
  // The opener block is optional, but when present its allow list is required.
  if (j.contains("opener")) {
    c.opener_allow = j["opener"].at("allow").get<std::vector<std::string>>();
  }
  return c;
}

}  // namespace

const WindowConfig* AppConfig::window(std::string_view label) const {
  for (const auto& w : windows) {
    if (w.label == label)
      return &w;
  }
  return nullptr;
}

Result<AppConfig> parse_app_config(std::string_view json_text) {
  const json j = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded())
    return Error{"application configuration is not valid JSON"};
  try {
    AppConfig c;
    c.product_name = j.at("productName").get<std::string>();
    c.main_binary_name = j.at("mainBinaryName").get<std::string>();
    c.version = j.at("version").get<std::string>();
    // A missing description falls back to the product name already read.
    c.description = j.value("description", c.product_name);
    c.identifier = j.at("identifier").get<std::string>();
    c.dev_url = j.value("devUrl", "");
    for (const auto& w : j.at("windows"))
      c.windows.push_back(parse_window(w));
    const auto& u = j.at("updater");
    c.updater.endpoints = u.at("endpoints").get<std::vector<std::string>>();
    c.updater.pubkey = u.at("pubkey").get<std::string>();
    for (const auto& name : j.at("ownCommands"))
      c.own_commands.insert(name.get<std::string>());
    for (const auto& cap : j.at("capabilities"))
      c.capabilities.push_back(parse_capability(cap));
    // The window check comes after all other parsing, so malformed JSON is reported before an
    // empty window list.
    if (c.windows.empty())
      return Error{"application configuration declares no window"};
    return c;
  } catch (const json::exception& e) {
    return Error{std::string("application configuration: ") + e.what()};
  }
}

}  // namespace quoril

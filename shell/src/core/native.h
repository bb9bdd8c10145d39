#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "result.h"

namespace quoril {

struct Size {
  int width = 0;
  int height = 0;
};

struct Position {
  int x = 0;
  int y = 0;
};

// What the platform layer offers for the single application window. Requests take effect on
// the event loop; queries report the state as the loop last saw it.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual void set_focus() = 0;
  virtual Result<bool> start_dragging() = 0;
  // Offers the close to the page first, like the window's own close control.
  virtual void request_close() = 0;
  virtual void destroy() = 0;

  virtual bool is_visible() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_resizable() const = 0;
  virtual std::string title() const = 0;
  virtual Size inner_size() const = 0;
  virtual Size outer_size() const = 0;
  virtual Position outer_position() const = 0;
  virtual double scale_factor() const = 0;
};

// Hands URIs and folders to the user's default applications.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual Result<bool> open_uri(std::string_view uri) = 0;
};

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  [[noreturn]] virtual void exit(int status) = 0;
  // Replaces the running process with a fresh copy of the executable file (after an update,
  // the new build); returns only on failure.
  virtual Error restart() = 0;
  // Runs when a restart fails, before restart() returns: an installed update puts the
  // previous build back here so the next start is not the one that failed.
  virtual void set_restart_fallback(std::function<void()> fallback) = 0;
};

// Delivers an event to the page's listeners.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

}  // namespace quoril

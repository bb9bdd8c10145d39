#pragma once

#include "http/types.hpp"

namespace quoril {

class App;

// Everything an HTTP request can reach besides the socket upgrade: the API, /settings.js,
// /downloads/ and the interface files. CORS is answered here for every reply.
class HttpDispatcher {
 public:
  explicit HttpDispatcher(App& app) : app_(app) {}

  HttpResponse handle(const HttpRequest& request);

 private:
  HttpResponse api(const HttpRequest& request);
  HttpResponse settings_js();
  HttpResponse downloads(const HttpRequest& request);
  HttpResponse interface_file(const HttpRequest& request);

  App& app_;
};

HttpResponse json_error(int status, int code, const std::string& message);

}  // namespace quoril

#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "content_policy.h"
#include "http/types.hpp"

namespace quoril {

// Where the files a browser fetches outside the API lie.
struct SiteFiles {
  std::filesystem::path files_dir;              // stored pictures, sound and video (/files/)
  std::filesystem::path downloads_dir;          // the release host stand-in (/downloads/)
  std::filesystem::path emoticons_dir;          // the system emoticon pictures (/emoticons/)
  std::optional<std::filesystem::path> ui_dir;  // the built interface, when served
};

// What a GET outside the API reaches: /settings.js, /downloads/, the emoticon pictures, stored
// files and the interface files (any other path loads the interface's one page).
class Site {
 public:
  // `public_url` is known once the service has bound its socket, before it takes requests.
  Site(SiteFiles files, const std::string& public_url, std::string public_key_pem)
      : files_(std::move(files)),
        public_url_(public_url),
        public_key_pem_(std::move(public_key_pem)) {}

  HttpResponse serve(const HttpRequest& request) const;

 private:
  // What settings.js tells the page, and so what the page's policy lets it reach.
  InterfaceOrigins origins() const;
  // Every file of the interface, and settings.js, carries the page's policy: a document opened
  // from any of them runs under it.
  void add_content_policy(HttpResponse& reply) const;
  HttpResponse settings_js() const;
  HttpResponse interface_file(const HttpRequest& request) const;

  SiteFiles files_;
  const std::string& public_url_;
  std::string public_key_pem_;
};

}  // namespace quoril

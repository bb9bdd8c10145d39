#pragma once

#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "files/storage_quota.hpp"
#include "http/router.hpp"
#include "notes/article_bin.hpp"
#include "store/accounts.hpp"
#include "store/article_annexes.hpp"
#include "store/article_classes.hpp"
#include "store/article_shares.hpp"
#include "store/articles.hpp"
#include "store/contacts.hpp"

namespace quoril {

// What the notes areas (notes, categories and tags, attachments, sharing and comments) use.
struct NoteServices {
  ArticleStore& articles;
  ArticleClassStore& classes;
  AnnexStore& annexes;
  ArticleShareStore& shares;
  AccountStore& accounts;
  ContactStore& contacts;
  std::filesystem::path annex_dir;
  StorageQuota quota;  // attachments count against their owner's

  NotesBin bin() const { return NotesBin(articles, annexes, annex_dir); }
};

using NoteHandler = nlohmann::json (*)(const NoteServices&, const ApiCall&);

struct NoteRoute {
  const char* name;  // the path below the area's prefix
  NoteHandler handler;
};

// Registers each signed-in route of a notes area under `prefix`.
inline void add_note_routes(Router& router, const NoteServices& services, const std::string& prefix,
                            std::initializer_list<NoteRoute> routes) {
  for (const auto& route : routes) {
    router.add(prefix + route.name, Access::SignedIn,
               [services, handler = route.handler](const ApiCall& call) {
                 return handler(services, call);
               });
  }
}

}  // namespace quoril

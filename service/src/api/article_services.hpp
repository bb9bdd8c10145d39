#pragma once

#include <filesystem>

#include "api/article_bin.hpp"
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

  NotesBin bin() const { return NotesBin(articles, annexes, annex_dir); }
};

}  // namespace quoril

/*
 * Builds each API area's service bundle out of the application's stores, settings and shared
 * helpers, and registers that area's routes on one router. Every area gets only the members it
 * names, so the bundles here are the single place where a handler's reach into the application is
 * decided. Because Router::insert throws std::logic_error on a path registered twice, two areas
 * claiming the same path stop registration at that point. The content kinds are put into
 * app.send_kinds before the forward, send, upload and emoticon areas are handed that registry.
 */
#include "api/routes.hpp"

#include "api/account_security_api.hpp"
#include "api/apply_api.hpp"
#include "api/article_annex_api.hpp"
#include "api/article_api.hpp"
#include "api/article_class_api.hpp"
#include "api/article_share_api.hpp"
#include "api/auth_api.hpp"
#include "api/common_api.hpp"
#include "api/contact_api.hpp"
#include "api/contact_group_api.hpp"
#include "api/emoticon_api.hpp"
#include "api/file_download.hpp"
#include "api/forward_api.hpp"
#include "api/group_admin_api.hpp"
#include "api/group_api.hpp"
#include "api/group_apply_api.hpp"
#include "api/group_vote_api.hpp"
#include "api/history_api.hpp"
#include "api/insight_api.hpp"
#include "api/message_api.hpp"
#include "api/organize_api.hpp"
#include "api/overt_group_api.hpp"
#include "api/rtc_api.hpp"
#include "api/search_api.hpp"
#include "api/send_api.hpp"
#include "api/talk_api.hpp"
#include "api/upload_api.hpp"
#include "api/user_api.hpp"
#include "app.hpp"
#include "talk/content_kinds.hpp"

namespace quoril {
namespace {

// One bundle for the four article areas (articles, classes, annexes, shares), built once below so
// all four get the same stores, annex directory and quota.
NoteServices note_services(App& app) {
  return NoteServices{app.store.articles,
                      app.store.article_classes,
                      app.store.annexes,
                      app.store.article_shares,
                      app.store.accounts,
                      app.store.contacts,
                      annexes_dir(app.config.data_dir),
                      app.quota};
}

}  // namespace

void register_api_routes(Router& router, App& app) {
  // Sign-in gets the keys, password hashing, tokens, SMS codes and login throttle, plus the hub.
  register_auth_api(router, AuthServices{app.store.accounts, app.keys, app.passwords, app.tokens,
                                         app.sms_codes, app.login_throttle, app.hub});
  // The mailer exists only when the configuration has SMTP settings; without them a null pointer
  // is passed in its place.
  register_common_api(
      router,
      CommonServices{
          app.store.accounts, app.sms_codes, app.config.mode, app.log, app.email_codes,
          app.config.smtp ? std::make_shared<const SmtpMailer>(*app.config.smtp) : nullptr});
  register_user_api(router, UserServices{app.store.accounts});
  // Password checks here go through the same keys, hashing and login throttle as sign-in, so
  // failed attempts are counted by the same login_throttle.
  register_account_security_api(
      router, AccountSecurityServices{app.store.accounts,
                                      PasswordCheck{app.keys, app.passwords, app.login_throttle},
                                      app.tokens, app.sms_codes, app.email_codes, app.hub});
  register_apply_api(router, ApplyServices{app.store.contact_applies, app.store.contacts,
                                           app.store.accounts, app.hub});
  register_group_apply_api(router,
                           GroupApplyServices{app.store.group_applies, app.store.groups, app.hub});
  register_talk_api(router, TalkServices{app.store.sessions, app.store.accounts, app.store.messages,
                                         app.store.groups});
  register_message_api(
      router, MessageServices{app.store.messages, app.store.accounts, app.store.groups, app.hub});
  // Searches: ten at once, then one every six seconds. Profiles: thirty at once, then one every
  // two seconds, more than anyone opens by hand.
  register_contact_api(
      router,
      ContactServices{app.store.contacts, app.store.accounts, app.store.friend_groups, app.hub,
                      std::make_shared<SearchLimiter>(*app.limits, "contact-search", 10, 60),
                      std::make_shared<SearchLimiter>(*app.limits, "contact-detail", 30, 60)});
  register_contact_group_api(router,
                             ContactGroupServices{app.store.friend_groups, app.store.contacts});
  register_group_api(router, GroupServices{app.store.groups, app.hub});
  register_group_admin_api(
      router, GroupAdminServices{app.store.group_roster, app.store.group_settings, app.hub});
  register_overt_group_api(router, OvertGroupServices{app.store.overt_groups});
  register_group_vote_api(router, GroupVoteServices{app.store.group_votes, app.hub});
  register_organize_api(router, OrganizeServices{app.store.organize});
  // The built-in content kinds and the card kind go into app.send_kinds here, before any area that
  // is handed that registry.
  register_content_kinds(app.send_kinds);
  register_card_kind(app.send_kinds, app.store.accounts, app.store.contacts);
  register_history_api(
      router, HistoryServices{app.store.message_history, app.store.accounts, app.store.groups});
  // Message search: 120 at once, then two a second, more than typing and paging ask for.
  register_search_api(
      router,
      SearchServices{app.store.message_search, app.store.accounts, app.store.groups,
                     std::make_shared<SearchLimiter>(*app.limits, "message-search", 120, 60)});
  register_forward_api(router, app.send_kinds,
                       ForwardServices{app.store.messages, app.store.forwards, app.store.accounts,
                                       app.store.groups, app.hub});
  register_send_api(router, SendServices{app.store.messages, app.send_kinds, app.hub});
  // One media storage under data_dir/files/media, with the quota and storage store, given to both
  // the upload and the emoticon areas.
  MediaStorage media{app.config.data_dir / "files" / "media", app.quota, app.store.storage};
  // Chunked uploads and file download are given the same upload store and the same uploads
  // directory.
  register_upload_api(router, app.send_kinds,
                      UploadServices{std::make_shared<ChunkedUploads>(
                                         app.store.uploads, uploads_dir(app.config.data_dir)),
                                     media});
  register_file_download(router,
                         FileDownloadServices{app.store.uploads, uploads_dir(app.config.data_dir)});
  // The insight endpoint is optional (null when not configured). The job poster captures app by
  // reference, so app must outlive the router, and it hands back whatever app.insights.try_post
  // returns for the job.
  register_insight_api(
      router,
      InsightServices{
          app.store.messages, app.store.accounts, app.store.groups, app.log,
          app.config.insight_endpoint
              ? std::make_shared<const InsightEndpoint>(*app.config.insight_endpoint)
              : nullptr,
          [&app](std::function<void()> job) { return app.insights.try_post(std::move(job)); },
          app.config.insight_threads});
  register_emoticon_api(router, app.send_kinds,
                        EmoticonServices{app.store.emoticons, media, app.public_url()});
  auto notes = note_services(app);
  register_article_api(router, notes);
  register_article_class_api(router, notes);
  register_article_annex_api(router, notes);
  register_article_share_api(router, notes);
  // The LiveKit settings are passed through as configured; the RTC area refuses calls when they
  // are absent.
  register_rtc_api(router,
                   RtcServices{app.store.rtc_calls, app.store.messages, app.store.accounts,
                               app.store.contacts, app.store.groups, app.hub, app.config.livekit});
}

}  // namespace quoril

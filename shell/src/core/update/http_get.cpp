/*
 * Downloads one URL with libcurl, following redirects by hand so that every hop's address passes
 * update_url_allowed. Each hop gets a fresh easy handle and a Transfer, which curl's header, body
 * and progress callbacks drive. The headers decide whether the body belongs to a 200 reply, the
 * body is counted against max_bytes and fed to the chunk handler, and progress enforces
 * cancellation and the minimum pace. A failing callback stores its error in failure and makes curl
 * abort, and that error is reported before curl's own code.
 */
#include "http_get.h"

#include <curl/curl.h>

#include <memory>

#include "url_pattern.h"

namespace quoril {
namespace {

// Hops 0 through 5 make at most six requests, so up to five redirects can be followed.
constexpr int kMaxRedirects = 5;

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

bool global_init() {
  // The static runs curl_global_init once, on first use, and every later call reuses its result.
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

std::string human_size(std::uint64_t bytes) {
  return std::to_string(bytes) + " 字节";
}

// State of one request (one hop of a redirect chain).
struct Transfer {
  const HttpGetRequest* request = nullptr;
  const HttpGetHandlers* handlers = nullptr;
  CURL* curl = nullptr;
  long status = 0;
  // This is reset on each status line, so every reply counts as not ours until its headers end
  // with a 200.
  bool body_is_ours = false;  // a 200 reply, not a redirect or an error page
  std::uint64_t received = 0;
  std::optional<Error> failure;
  // These hold the start of the current pace window and the cumulative byte count at that moment.
  std::chrono::steady_clock::time_point window_start;
  std::uint64_t window_bytes = 0;

  size_t on_header(const char* data, size_t size) {
    const std::string_view line(data, size);
    // A status line starts a new reply. The status itself is read only at the blank line that ends
    // the header block.
    if (line.rfind("HTTP/", 0) == 0) {
      body_is_ours = false;
      return size;
    }
    if (line != "\r\n" && line != "\n")
      return size;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
      return size;
    body_is_ours = true;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // A declared length above the limit is refused before any body arrives, and returning 0 makes
    // curl abort.
    if (length >= 0 && static_cast<std::uint64_t>(length) > request->max_bytes) {
      failure = Error{"下载的文件超过允许的大小（" + human_size(request->max_bytes) + "）"};
      return 0;
    }
    if (handlers->started) {
      handlers->started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
    }
    return size;
  }

  size_t on_body(const char* data, size_t size) {
    if (!body_is_ours)
      return size;  // a redirect's or an error's body: not what we asked for
    received += size;
    // The count is still checked on every piece, since a reply may give no Content-Length or send
    // more than it declared.
    if (received > request->max_bytes) {
      failure = Error{"下载的文件超过允许的大小（" + human_size(request->max_bytes) + "）"};
      return 0;
    }
    if (handlers->chunk) {
      auto ok = handlers->chunk(std::string_view(data, size));
      if (!ok) {
        failure = ok.error();
        return 0;
      }
    }
    return size;
  }

  int on_progress(curl_off_t now_bytes) {
    if (request->cancel != nullptr && request->cancel->load()) {
      failure = Error{"下载已取消"};
      // A nonzero return makes curl abort the transfer.
      return 1;
    }
    const auto now = request->pace.clock();
    // Nothing is judged until a window has passed; after that, the bytes gained since its start
    // must reach min_bytes. With the defaults, 10000 bytes at 30 s fails, while 20000 opens a new
    // window from there.
    if (now - window_start < request->pace.window)
      return 0;
    const auto bytes = static_cast<std::uint64_t>(now_bytes);
    if (bytes - window_bytes < request->pace.min_bytes) {
      const auto secs = std::chrono::duration_cast<std::chrono::seconds>(request->pace.window);
      failure = Error{"下载停滞：" + std::to_string(secs.count()) + " 秒内收到的数据不足 " +
                      human_size(request->pace.min_bytes)};
      return 1;
    }
    window_start = now;
    window_bytes = bytes;
    return 0;
  }
};

size_t header_cb(char* data, size_t size, size_t n, void* t) {
  return static_cast<Transfer*>(t)->on_header(data, size * n);
}
size_t body_cb(char* data, size_t size, size_t n, void* t) {
  return static_cast<Transfer*>(t)->on_body(data, size * n);
}
int progress_cb(void* t, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(t)->on_progress(now);
}

}  // namespace

// Any https address passes. A plain-http one passes only when a trusted origin is given and
// url_has_origin matches it, so an empty origin admits https alone.
bool update_url_allowed(std::string_view url, std::string_view trusted_origin) {
  return url.rfind("https://", 0) == 0 ||
         (!trusted_origin.empty() && url_has_origin(url, trusted_origin));
}

Result<bool> http_get(const HttpGetRequest& request, const HttpGetHandlers& handlers) {
  if (!global_init())
    return Error{"无法初始化网络库"};
  std::string url = request.url;
  // One deadline covers every hop: with a 10 s timeout and a first hop that took 4 s, the next hop
  // gets about 6000 ms.
  const auto deadline = std::chrono::steady_clock::now() + request.timeout;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    if (!update_url_allowed(url, request.trusted_origin))
      return Error{"拒绝从不受信任的地址下载：" + url};
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
      return Error{"无法初始化网络库"};
    Transfer t;
    t.request = &request;
    t.handlers = &handlers;
    t.curl = curl.get();
    t.window_start = request.pace.clock();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Curl must not follow redirects itself, or the next address would skip the check at the top
    // of the loop.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Asking for no content encoding keeps the counted bytes equal to the file's bytes.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "identity");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "QuorilIM-updater");
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, header_cb);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, body_cb);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress_cb);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    if (request.timeout.count() > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return Error{"请求超时"};
      curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    const CURLcode code = curl_easy_perform(c);
    // A callback's own error is checked first, since its abort otherwise shows up only as a
    // generic curl code.
    if (t.failure)
      return *t.failure;
    if (code == CURLE_OPERATION_TIMEDOUT)
      return Error{"请求超时"};
    if (code != CURLE_OK)
      return Error{std::string("网络错误：") + curl_easy_strerror(code)};
    // A 3xx goes round the loop with the redirect target. Its body was ignored because
    // body_is_ours stayed false.
    if (t.status >= 300 && t.status < 400) {
      char* next = nullptr;
      curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next);
      if (next == nullptr)
        return Error{"服务器返回了无目标的跳转"};
      url = next;
      continue;
    }
    if (t.status != 200)
      return Error{"服务器返回 HTTP " + std::to_string(t.status)};
    return true;
  }
  return Error{"跳转次数过多"};
}

}  // namespace quoril

/*
 * Exposes the updater to the page as commands keyed by a handle. check runs on a worker thread
 * and, when an update exists, stores its manifest under a fresh resource id. download stages the
 * file for that id on another worker while batched progress events flow back. install and
 * download_and_install commit the staged file and register a restart fallback that rolls the
 * executable back. Handle state is touched on the main thread only; workers reach it through
 * post_to_main and a weak pointer, and closing the resource id drops the handle.
 */
#include "update/updater.h"

#include <sys/utsname.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "main_loop.h"
#include "plugins.h"

namespace quoril {
namespace {

// Progress reaches the page as this event: {rid, event: "Started"|"Progress"|"Finished", data}.
constexpr std::string_view kProgressEvent = "updater-progress";
// The page hears about every quarter MiB rather than every network read.
constexpr std::uint64_t kProgressStep = 256 * 1024;
// This is both the default check timeout and its ceiling: check replaces any larger or
// non-positive value with it.
constexpr int kDefaultTimeoutMs = 45000;

std::string machine() {
  utsname u{};
  // If uname fails, the architecture falls back to x86_64, which then goes into the endpoint and
  // the target name.
  return uname(&u) == 0 ? u.machine : "x86_64";
}

// One update the page learned of through `check`, until it closes the handle.
struct Handle {
  UpdateManifest manifest;
  std::optional<StagedFile> staged;
  // busy is set while a download runs, so a second download or an install for the same id is
  // refused until it ends.
  bool busy = false;
};

// Owns the handles (main thread only) and the worker threads. Workers hand their results back
// through post_to_main with a weak reference, so a result arriving after shutdown is dropped.
class UpdaterService : public std::enable_shared_from_this<UpdaterService> {
 public:
  UpdaterService(Updater updater, PluginHost host, ProcessControl& process)
      : updater_(std::move(updater)), host_(host), process_(process) {}
  // cancel_ is the cancel flag handed to every check and download, and it is set before the joins;
  // the destructor then blocks until each worker thread returns.
  ~UpdaterService() {
    cancel_.store(true);
    for (auto& w : workers_)
      w.thread.join();
  }

  void install(CommandRouter& router) {
    // shared_from_this needs the service to be owned by a shared_ptr already, as updater_plugin
    // arranges.
    auto self = shared_from_this();
    router.add("plugin:updater|check",
               [self](const Call& c, Reply reply) { self->check(c, reply); });
    router.add("plugin:updater|download",
               [self](const Call& c, Reply reply) { self->download(c, reply, false); });
    router.add("plugin:updater|download_and_install",
               [self](const Call& c, Reply reply) { self->download(c, reply, true); });
    router.add("plugin:updater|install", sync_handler([self](const Call& c) -> Result<Json> {
                 Handle* h = self->find(c.args);
                 if (h == nullptr)
                   return Error{"更新句柄无效或已释放"};
                 if (h->busy || !h->staged)
                   return Error{"更新尚未下载完成"};
                 return self->commit(*h);
               }));
    // The weak reference keeps the resource registry from holding the service alive; a close that
    // arrives after shutdown is ignored.
    host_.resources.on_close([weak = weak_from_this()](int rid) {
      if (auto self = weak.lock())
        self->handles_.erase(rid);
    });
  }

 private:
  Handle* find(const Json& args) {
    // A missing or non-integer rid is treated the same as an unknown one.
    auto rid = arg<int>(args, "rid");
    if (!rid)
      return nullptr;
    auto it = handles_.find(rid.value());
    return it == handles_.end() ? nullptr : &it->second;
  }

  // Runs `work` on a worker thread and `done` with its result on the main thread. Workers that
  // have finished are joined first, so repeated checks do not pile up threads.
  template <typename T>
  void run(std::function<T()> work, std::function<void(UpdaterService&, T)> done) {
    // Only workers whose flag is set are joined here. The flag is set after their result is
    // posted, so these joins wait only for a thread that is on its last step.
    std::erase_if(workers_, [](Worker& w) {
      if (!w.finished->load())
        return false;
      w.thread.join();
      return true;
    });
    std::weak_ptr<UpdaterService> weak = weak_from_this();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), done = std::move(done), weak, finished]() mutable {
      // The result is kept in a shared_ptr so that the posted task, held in a copyable
      // std::function, can still move it out once.
      auto result = std::make_shared<T>(work());
      post_to_main([weak, done = std::move(done), result] {
        if (auto self = weak.lock())
          done(*self, std::move(*result));
      });
      finished->store(true);
    });
    workers_.push_back(Worker{std::move(thread), std::move(finished)});
  }

  void check(const Call& c, const Reply& reply) {
    auto timeout = optional_arg<int>(c.args, "timeout", kDefaultTimeoutMs);
    if (!timeout)
      return reply(timeout.error());
    // For example, a timeout of 0 or of 60000 both become 45000 ms.
    if (timeout.value() <= 0 || timeout.value() > kDefaultTimeoutMs)
      timeout = Result<int>(kDefaultTimeoutMs);
    const auto ms = std::chrono::milliseconds(timeout.value());
    const Updater* updater = &updater_;
    const std::atomic<bool>* cancel = &cancel_;
    using Checked = Result<std::optional<UpdateManifest>>;
    run<Checked>([updater, ms, cancel] { return updater->check(ms, cancel); },
                 [reply](UpdaterService& self, Checked checked) {
                   if (!checked)
                     return reply(checked.error());
                   // An empty optional means there is no update: the page gets null, and no handle
                   // is created.
                   if (!checked.value())
                     return reply(Json(nullptr));
                   const UpdateManifest& m = *checked.value();
                   const int rid = self.host_.resources.next();
                   self.handles_.emplace(rid, Handle{m, std::nullopt, false});
                   reply(Json{{"rid", rid},
                              {"version", m.version},
                              {"currentVersion", self.updater_.settings().current_version},
                              {"date", m.date.empty() ? Json(nullptr) : Json(m.date)},
                              {"body", m.notes.empty() ? Json(nullptr) : Json(m.notes)}});
                 });
  }

  void download(const Call& c, const Reply& reply, bool then_install) {
    Handle* h = find(c.args);
    if (h == nullptr)
      return reply(Error{"更新句柄无效或已释放"});
    if (h->busy)
      return reply(Error{"更新正在下载"});
    // busy is set and any earlier staged file dropped before the worker starts, so a failed
    // download leaves nothing to install.
    h->busy = true;
    h->staged.reset();
    // This cannot fail, because find has just read the same rid.
    const int rid = arg<int>(c.args, "rid").value();
    const Updater* updater = &updater_;
    const std::atomic<bool>* cancel = &cancel_;
    auto weak = weak_from_this();
    // Progress events are batched on the worker, then raised on the main thread.
    auto progress = [weak, rid, pending = std::uint64_t{0}](const DownloadEvent& e) mutable {
      Json event;
      if (e.kind == DownloadEvent::Kind::Progress) {
        pending += e.chunk_length;
        if (pending < kProgressStep)
          return;
        event = {{"event", "Progress"}, {"data", {{"chunkLength", pending}}}};
        pending = 0;
      } else if (e.kind == DownloadEvent::Kind::Started) {
        event = {{"event", "Started"},
                 {"data",
                  {{"contentLength", e.content_length ? Json(*e.content_length) : Json(nullptr)}}}};
      } else {
        // Any remainder below the step is flushed before Finished, so the reported chunk lengths
        // add up to every chunk the download reported.
        if (pending > 0)
          raise(weak, rid, {{"event", "Progress"}, {"data", {{"chunkLength", pending}}}});
        pending = 0;
        event = {{"event", "Finished"}, {"data", nullptr}};
      }
      raise(weak, rid, std::move(event));
    };
    // The manifest is copied because the handle may be erased while the worker runs.
    const UpdateManifest manifest = h->manifest;
    run<Result<StagedFile>>(
        [updater, manifest, progress, cancel]() mutable {
          return updater->download(manifest, progress, cancel);
        },
        [reply, rid, then_install](UpdaterService& self, Result<StagedFile> staged) {
          auto it = self.handles_.find(rid);
          // The page may close the handle during the download; the staged result is then dropped,
          // and the page is told the handle is gone.
          if (it == self.handles_.end())
            return reply(Error{"更新句柄已释放"});
          Handle& handle = it->second;
          handle.busy = false;
          if (!staged)
            return reply(staged.error());
          handle.staged.emplace(std::move(staged).value());
          reply(then_install ? self.commit(handle) : Result<Json>(Json(nullptr)));
        });
  }

  static void raise(const std::weak_ptr<UpdaterService>& weak, int rid, Json event) {
    event["rid"] = rid;
    post_to_main([weak, event = std::move(event)] {
      if (auto self = weak.lock())
        self->host_.events.emit(kProgressEvent, event);
    });
  }

  Result<Json> commit(Handle& h) {
    // The staged file is released whether or not commit succeeds, so a failed install needs a
    // fresh download.
    auto done = h.staged->commit();
    h.staged.reset();
    if (!done)
      return done.error();
    const auto exe = updater_.settings().executable;
    // The fallback is registered only after a successful commit. It rolls back the executable the
    // updater was set up with, and its result is discarded.
    process_.set_restart_fallback([exe] { (void)roll_back_executable(exe); });
    return Json(nullptr);
  }

  Updater updater_;
  PluginHost host_;
  ProcessControl& process_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  std::atomic<bool> cancel_{false};
  std::vector<Worker> workers_;
  std::map<int, Handle> handles_;
};

}  // namespace

Plugin updater_plugin(UpdaterSetup setup, ProcessControl& process) {
  return Plugin{"updater", "",
                [setup = std::move(setup), &process](CommandRouter& router, const AppConfig& app,
                                                     PluginHost& host) {
                  const std::string arch = machine();
                  std::string endpoint = setup.endpoint;
                  // An endpoint given on the command line wins; otherwise the first configured
                  // endpoint is used, and if there is none it stays empty.
                  if (endpoint.empty() && !app.updater.endpoints.empty())
                    endpoint = app.updater.endpoints.front();
                  UpdaterSettings settings{expand_endpoint(endpoint, "linux", arch),
                                           "linux-" + arch,
                                           setup.pubkey.empty() ? app.updater.pubkey : setup.pubkey,
                                           app.version,
                                           setup.executable,
                                           Pace{}};
                  // Stale staged files for this executable are cleared once, when the plugin is
                  // installed, and only when an executable path is known.
                  if (!settings.executable.empty())
                    remove_stale_staged_files(settings.executable);
                  auto service = std::make_shared<UpdaterService>(Updater(settings), host, process);
                  service->install(router);
                }};
}

}  // namespace quoril

/*
 * Links this instance to the others through Redis. API threads only queue commands under mutex_,
 * and a writer thread sends each queue's contents as one pipeline, adding the presence renewals
 * when they are due. A listener thread holds a subscription and passes events from other instances
 * to receiver_. Presence questions use their own link under query_mutex_, so they never wait
 * behind the writer.
 */
#include "realtime/redis_bus.hpp"

#include <hiredis/hiredis.h>

#include "security/random.hpp"

namespace quoril {
namespace {

constexpr const char* kChannel = "quoril:events";
constexpr std::chrono::milliseconds kReplyTimeout{2000};
constexpr std::chrono::milliseconds kRetryDelay{500};

std::string presence_key(std::int64_t uid) {
  return "quoril:presence:" + std::to_string(uid);
}

}  // namespace

RedisBus::RedisBus(Options options, Receiver receiver, Log log)
    : options_(std::move(options)),
      receiver_(std::move(receiver)),
      log_(std::move(log)),
      instance_(random_hex(8)) {
  // The first connection is made here so that a wrong address is an error at start.
  query_link_ = std::make_unique<RedisLink>(options_.address, kReplyTimeout);
  writer_ = std::thread([this] { write_loop(); });
  listener_thread_ = std::thread([this] { listen_loop(); });
}

RedisBus::~RedisBus() {
  stop();
}

// Absolute lapse time of a presence entry in milliseconds since the clock's epoch: at 1,000,000 ms
// with a 30 s ttl the score is 1,030,000.
std::int64_t RedisBus::lapse_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             (options_.clock() + options_.presence_ttl).time_since_epoch())
      .count();
}

void RedisBus::enqueue(Command command) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    return;
  }
  // A command dropped from the front is counted as done, so each queued command is counted exactly
  // once, written or dropped, and flush() cannot wait on it forever.
  if (queue_.size() >= options_.queue_max) {
    // Redis has been away for long: the oldest events are the least useful ones to keep.
    queue_.pop_front();
    ++done_;
  }
  queue_.push_back(std::move(command));
  ++queued_;
  wake_.notify_one();
}

void RedisBus::forward(Delivery delivery, const std::vector<std::int64_t>& user_ids,
                       std::string_view event, const nlohmann::json& payload) {
  // The event carries instance_ as its origin, which is how the listener skips this instance's own
  // publications.
  enqueue({"PUBLISH", kChannel,
           encode_bus_event({instance_, delivery, user_ids, std::string(event), payload})});
}

void RedisBus::came_online(std::int64_t uid) {
  {
    std::lock_guard lock(mutex_);
    online_here_.insert(uid);
  }
  auto key = presence_key(uid);
  enqueue({"ZADD", key, std::to_string(lapse_ms()), instance_});
  // The key itself lives twice the ttl, 60,000 ms with the default 30 s. The key disappears once
  // nobody renews it, while the scores still decide who counts as online.
  enqueue({"PEXPIRE", key, std::to_string(2 * options_.presence_ttl.count() * 1000)});
}

void RedisBus::went_offline(std::int64_t uid) {
  {
    std::lock_guard lock(mutex_);
    online_here_.erase(uid);
  }
  enqueue({"ZREM", presence_key(uid), instance_});
}

bool RedisBus::online_elsewhere(std::int64_t uid) {
  auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(options_.clock().time_since_epoch())
          .count();
  std::lock_guard lock(query_mutex_);
  try {
    if (!query_link_) {
      query_link_ = std::make_unique<RedisLink>(options_.address, kReplyTimeout);
    }
    // Entries that lapsed belong to instances that stopped renewing them: not online.
    auto reply = query_link_->command(
        {"ZRANGEBYSCORE", presence_key(uid), "(" + std::to_string(now), "+inf"});
    // Any member other than instance_ with a lapse time strictly after now, given by the exclusive
    // "(" bound, means another live instance holds this user.
    for (std::size_t i = 0; i < reply->elements; ++i) {
      const auto* member = reply->element[i];
      if (std::string_view(member->str, member->len) != instance_) {
        return true;
      }
    }
    return false;
  } catch (const std::exception& error) {
    // Any failure drops the link so the next call reconnects, and the answer falls back to "online
    // nowhere else".
    query_link_.reset();
    log_(std::string("presence unknown beyond this instance: ") + error.what());
    return false;
  }
}

std::vector<RedisBus::Command> RedisBus::presence_renewal() {
  std::vector<Command> commands;
  std::lock_guard lock(mutex_);
  auto lapse = std::to_string(lapse_ms());
  auto keep = std::to_string(2 * options_.presence_ttl.count() * 1000);
  for (auto uid : online_here_) {
    commands.push_back({"ZADD", presence_key(uid), lapse, instance_});
    commands.push_back({"PEXPIRE", presence_key(uid), keep});
  }
  return commands;
}

void RedisBus::write_loop() {
  std::unique_ptr<RedisLink> link;
  // A third of the ttl, 10 s with the default 30 s, so several renewal rounds fall within one ttl.
  const auto renew_every =
      std::chrono::duration_cast<std::chrono::milliseconds>(options_.presence_ttl / 3);
  auto next_renewal = std::chrono::steady_clock::now() + renew_every;
  for (;;) {
    std::vector<Command> batch;
    bool last = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_until(lock, next_renewal, [this] { return stopping_ || !queue_.empty(); });
      batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
      queue_.clear();
      last = stopping_;
    }
    // Only queued commands count toward done_; the renewal commands appended below were never
    // counted in queued_.
    const auto taken = batch.size();
    if (std::chrono::steady_clock::now() >= next_renewal) {
      next_renewal = std::chrono::steady_clock::now() + renew_every;
      auto renewal = presence_renewal();
      batch.insert(batch.end(), renewal.begin(), renewal.end());
    }
    if (!batch.empty()) {
      try {
        if (!link) {
          link = std::make_unique<RedisLink>(options_.address, kReplyTimeout);
        }
        link->pipeline(batch);
      } catch (const std::exception& error) {
        // The whole batch is lost, but the counters still advance below, so flush() does not hang
        // while Redis is away.
        link.reset();
        log_(std::string("events not shared with the other instances: ") + error.what());
        // Presence is renewed in full at the next round; events are not worth resending late.
        next_renewal = std::chrono::steady_clock::now() + kRetryDelay;
      }
    }
    std::lock_guard lock(mutex_);
    done_ += taken;
    // Once closed_ is set after the final batch, enqueue drops everything and any waiting flush()
    // is released.
    closed_ = last;
    written_.notify_all();
    if (last) {
      return;
    }
  }
}

void RedisBus::listen_loop() {
  for (;;) {
    try {
      auto link = std::make_unique<RedisLink>(options_.address, std::chrono::milliseconds(0));
      link->command({"SUBSCRIBE", kChannel});
      RedisLink* active = nullptr;
      {
        std::lock_guard lock(mutex_);
        // Checking stopping_ in the same locked step that publishes listener_ means stop() either
        // finds the link to interrupt or this loop sees the flag, so no subscription blocks
        // unnoticed.
        if (stopping_) {
          return;
        }
        listener_ = std::move(link);
        active = listener_.get();
      }
      for (;;) {
        auto reply = active->next_reply();
        // ["message", channel, text]
        if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 3 ||
            std::string_view(reply->element[0]->str, reply->element[0]->len) != "message") {
          continue;
        }
        auto event =
            decode_bus_event(std::string_view(reply->element[2]->str, reply->element[2]->len));
        if (!event) {
          log_("a message on the event channel that is not an event was dropped");
        } else if (event->origin != instance_) {
          // receiver_ runs on the listener thread. Events this instance published come back on the
          // channel and are skipped here.
          receiver_(*event);
        }
      }
    } catch (const std::exception& error) {
      {
        std::lock_guard lock(mutex_);
        listener_.reset();
        if (stopping_) {
          return;
        }
      }
      log_(std::string("not hearing the other instances, reconnecting: ") + error.what());
      if (!pause(kRetryDelay)) {
        return;
      }
    }
  }
}

bool RedisBus::pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  // A predicate wait returns true when stopping_ became true, so negating it makes true mean the
  // full delay passed.
  return !stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

void RedisBus::flush() {
  std::unique_lock lock(mutex_);
  // Only commands queued before the call are awaited. With queued_ at 10 and done_ at 7, it waits
  // for three more to be written or dropped, or for the writer to close.
  auto target = queued_;
  written_.wait(lock, [&] { return done_ >= target || closed_; });
}

void RedisBus::stop() {
  std::vector<std::int64_t> here;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    // The set is copied, and went_offline runs outside the lock because it takes mutex_ itself.
    here.assign(online_here_.begin(), online_here_.end());
  }
  // A clean stop takes this instance's users out at once instead of when their entries lapse.
  for (auto uid : here) {
    // Each ZREM is queued before stopping_ is set, so it lands in the writer's last batch.
    // went_offline also empties online_here_, so no renewal in that batch re-adds the entries.
    went_offline(uid);
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (listener_) {
      listener_->interrupt();
    }
    wake_.notify_all();
    stopped_.notify_all();
  }
  writer_.join();
  listener_thread_.join();
}

}  // namespace quoril

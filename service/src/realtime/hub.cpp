/*
 * Keeps each user's sockets as weak pointers in a map guarded by mutex_, so the hub does not own
 * them. join and leave report presence changes and tell the fanout. publish, signal and
 * disconnect_user act on the local sockets first and then forward to the other instances. receive
 * applies forwarded events only locally, so those events are not forwarded again. The senders copy
 * the socket list under the lock and call the sockets after releasing it.
 */
#include "realtime/hub.hpp"

#include "realtime/frame.hpp"
#include "security/random.hpp"

namespace quoril {

bool Hub::join(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  auto& list = by_user_[connection->uid()];
  // Pruning expired entries first means a user whose earlier sockets died without leaving counts
  // as coming online again with this one.
  std::erase_if(list, [](const auto& weak) { return weak.expired(); });
  list.push_back(connection);
  // The fanout is called while mutex_ is still held, both here and in leave.
  if (list.size() != 1) {
    return false;
  }
  if (others_) {
    others_->came_online(connection->uid());
  }
  return true;
}

bool Hub::leave(const Connection* connection) {
  std::lock_guard lock(mutex_);
  auto it = by_user_.find(connection->uid());
  if (it == by_user_.end()) {
    return false;
  }
  // Sockets already gone (their owner is being destroyed) leave with this one; the user is
  // offline as soon as no live socket is left, reported once.
  std::erase_if(it->second, [connection](const auto& weak) {
    auto strong = weak.lock();
    return !strong || strong.get() == connection;
  });
  if (!it->second.empty()) {
    return false;
  }
  // Erasing the emptied entry is what makes online_here report false.
  by_user_.erase(it);
  if (others_) {
    others_->went_offline(connection->uid());
  }
  return true;
}

std::vector<std::weak_ptr<Connection>> Hub::sockets_of(const std::vector<std::int64_t>& user_ids) {
  std::vector<std::weak_ptr<Connection>> targets;
  std::lock_guard lock(mutex_);
  for (auto uid : user_ids) {
    if (auto it = by_user_.find(uid); it != by_user_.end()) {
      targets.insert(targets.end(), it->second.begin(), it->second.end());
    }
  }
  return targets;
}

void Hub::publish(const std::vector<std::int64_t>& user_ids, std::string_view event,
                  const nlohmann::json& payload) {
  publish_here(user_ids, event, payload);
  if (others_) {
    others_->forward(Delivery::Publish, user_ids, event, payload);
  }
}

void Hub::signal(const std::vector<std::int64_t>& user_ids, std::string_view event,
                 const nlohmann::json& payload) {
  signal_here(user_ids, event, payload);
  if (others_) {
    others_->forward(Delivery::Signal, user_ids, event, payload);
  }
}

void Hub::disconnect_user(std::int64_t user_id) {
  disconnect_here(user_id);
  if (others_) {
    // Disconnect carries no event or payload; the receiver uses only the user list.
    others_->forward(Delivery::Disconnect, {user_id}, "", nullptr);
  }
}

void Hub::receive(const BusEvent& event) {
  switch (event.delivery) {
    case Delivery::Publish:
      return publish_here(event.user_ids, event.event, event.payload);
    case Delivery::Signal:
      return signal_here(event.user_ids, event.event, event.payload);
    case Delivery::Disconnect:
      for (auto uid : event.user_ids) {
        disconnect_here(uid);
      }
      return;
  }
}

bool Hub::is_online(std::int64_t user_id) const {
  return online_here(user_id) || (others_ && others_->online_elsewhere(user_id));
}

void Hub::publish_here(const std::vector<std::int64_t>& user_ids, std::string_view event,
                       const nlohmann::json& payload) {
  auto targets = sockets_of(user_ids);
  // With no local sockets, no ackid is generated and no frame is serialised.
  if (targets.empty()) {
    return;
  }
  // One ackid serves every target, and the frame text is built once and shared by all of them.
  auto ackid = random_hex(16);
  auto text = std::make_shared<const std::string>(frame_text(event, payload, ackid));
  for (const auto& weak : targets) {
    // A socket that closed after the copy was taken fails to lock and is skipped.
    if (auto connection = weak.lock()) {
      connection->deliver(ackid, text);
    }
  }
}

void Hub::signal_here(const std::vector<std::int64_t>& user_ids, std::string_view event,
                      const nlohmann::json& payload) {
  auto targets = sockets_of(user_ids);
  if (targets.empty()) {
    return;
  }
  auto text = std::make_shared<const std::string>(frame_text(event, payload));
  for (const auto& weak : targets) {
    if (auto connection = weak.lock()) {
      connection->send(text);
    }
  }
}

bool Hub::online_here(std::int64_t user_id) const {
  std::lock_guard lock(mutex_);
  return by_user_.contains(user_id);
}

std::size_t Hub::connection_count() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& [uid, list] : by_user_) {
    // Counts the stored entries, which may include expired ones that join or leave has not yet
    // pruned.
    count += list.size();
  }
  return count;
}

void Hub::close_all() {
  std::vector<std::weak_ptr<Connection>> all;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [uid, list] : by_user_) {
      all.insert(all.end(), list.begin(), list.end());
    }
  }
  for (const auto& weak : all) {
    if (auto connection = weak.lock()) {
      connection->close_going_away();
    }
  }
}

void Hub::disconnect_here(std::int64_t user_id) {
  std::vector<std::weak_ptr<Connection>> sockets;
  {
    std::lock_guard lock(mutex_);
    if (auto it = by_user_.find(user_id); it != by_user_.end()) {
      // The list is copied, so the sockets can be closed after the lock is released.
      sockets = it->second;
    }
  }
  for (const auto& weak : sockets) {
    if (auto connection = weak.lock()) {
      connection->close_going_away();
    }
  }
}

}  // namespace quoril

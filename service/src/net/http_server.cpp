#include "net/http_server.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/error.hpp>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app.hpp"
#include "net/accept_backoff.hpp"
#include "net/connection_limit.hpp"
#include "net/http_session.hpp"

namespace quoril {
namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

}  // namespace

struct HttpServer::Impl {
  explicit Impl(App& app)
      : app(app),
        connections(app.config.max_connections),
        ioc(static_cast<int>(app.config.threads)),
        acceptor(ioc),
        retry(ioc),
        signals(ioc),
        workers(app.config.threads) {
    app.realtime.run_queries_on(
        [this](RealtimeDispatcher::Job job) { net::post(workers, std::move(job)); });
  }

  void accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
      if (ec == net::error::operation_aborted || !acceptor.is_open()) {
        return;
      }
      if (ec) {
        return accept_later(ec);
      }
      backoff.succeeded();
      if (auto slot = connections.try_acquire()) {
        start_http_session(std::move(socket), app, workers, std::move(*slot));
      }
      // Over the cap the socket is closed right here: the client learns at once instead of
      // waiting in a queue, and the descriptor is free again.
      accept();
    });
  }

  void accept_later(beast::error_code ec) {
    if (!backoff.failing()) {
      app.log("accept failed: " + ec.message() + "; retrying with growing pauses");
    }
    retry.expires_after(backoff.failed());
    retry.async_wait([this](beast::error_code wait_ec) {
      if (!wait_ec) {
        accept();
      }
    });
  }

  void shut_down() {
    app.log("shutting down");
    beast::error_code ec;
    acceptor.close(ec);
    retry.cancel();
    app.hub.close_all();
    // Close frames and replies in flight get a moment to leave; then the loop stops.
    grace.emplace(ioc, std::chrono::milliseconds(500));
    grace->async_wait([this](beast::error_code) { ioc.stop(); });
  }

  App& app;
  ConnectionLimit connections;  // before ioc: sessions left in the loop give their slots back
  net::io_context ioc;
  tcp::acceptor acceptor;
  net::steady_timer retry;
  AcceptBackoff backoff{std::chrono::milliseconds(10), std::chrono::seconds(1)};
  net::signal_set signals;
  std::optional<net::steady_timer> grace;
  net::thread_pool workers;  // declared after ioc: joined before the loop's handlers go
};

HttpServer::HttpServer(App& app) : impl_(std::make_unique<Impl>(app)) {
  // Upload bodies left behind by a previous run that stopped mid-request.
  std::error_code stale;
  std::filesystem::remove_all(app.config.data_dir / "tmp", stale);
  auto& acceptor = impl_->acceptor;
  try {
    tcp::resolver resolver(impl_->ioc);
    auto results = resolver.resolve(app.config.host, std::to_string(app.config.port),
                                    tcp::resolver::passive | tcp::resolver::numeric_service);
    tcp::endpoint endpoint = results.begin()->endpoint();
    acceptor.open(endpoint.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(net::socket_base::max_listen_connections);
  } catch (const boost::system::system_error& error) {
    throw std::runtime_error("cannot listen on " + app.config.host + ":" +
                             std::to_string(app.config.port) + ": " + error.code().message());
  }
  auto bound = acceptor.local_endpoint();
  app.set_bound_address(bound.address().to_string(), bound.port());
}

HttpServer::~HttpServer() {
  // Sockets still in the loop are destroyed with it, after the workers are gone; what they
  // would report then (a user going offline) has nobody left to hear it.
  impl_->app.realtime.run_queries_on([](RealtimeDispatcher::Job) {});
}

void HttpServer::run() {
  auto& impl = *impl_;
  impl.signals.add(SIGINT);
  impl.signals.add(SIGTERM);
  impl.signals.async_wait([&impl](beast::error_code ec, int) {
    if (!ec) {
      impl.shut_down();
    }
  });
  auto bound = impl.acceptor.local_endpoint();
  auto host = bound.address().to_string();
  if (bound.address().is_v6()) {
    host = "[" + host + "]";
  }
  impl.app.log("listening on http://" + host + ":" + std::to_string(bound.port()));
  impl.app.log("public url " + impl.app.public_url());
  impl.accept();

  std::vector<std::thread> threads;
  for (unsigned i = 1; i < impl.app.config.threads; ++i) {
    threads.emplace_back([&impl] { impl.ioc.run(); });
  }
  impl.ioc.run();
  for (auto& thread : threads) {
    thread.join();
  }
  impl.workers.join();  // requests being handled finish; their replies have nowhere to go
  impl.app.log("stopped");
}

}  // namespace quoril

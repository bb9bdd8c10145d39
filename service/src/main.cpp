/*
 * Starts the service: reads the command line into a Config, fills in the emoticon directory,
 * builds the App and the HttpServer, which binds its socket, runs any requested seeding and then
 * serves until a signal stops the loop. The job queues are stopped after run returns, while the
 * server still exists.
 */
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/routes.hpp"
#include "app.hpp"
#include "net/http_server.hpp"
#include "seed/bench_contacts.hpp"
#include "seed/bench_organize.hpp"
#include "seed/demo.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& arg : args) {
    // Help wins wherever it appears, even among arguments that would not parse.
    if (arg == "--help" || arg == "-h") {
      std::cout << quoril::usage();
      return 0;
    }
  }
  quoril::Config config;
  try {
    // A bad command line exits with 2 and the usage text; any failure after that exits with 1.
    config = quoril::parse_config(args);
  } catch (const std::invalid_argument& error) {
    std::cerr << "quoril-service: " << error.what() << "\n" << quoril::usage();
    return 2;
  }
  // By default the emoticons sit beside the executable; /proc/self/exe gives its real path on
  // Linux, and argv[0] is used when that link cannot be read.
  if (config.emoticons_dir.empty()) {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    config.emoticons_dir =
        (error ? std::filesystem::path(argv[0]) : self).parent_path() / "emoticons";
  }
  try {
    quoril::App app(std::move(config), quoril::register_api_routes);
    quoril::HttpServer server(app);
    // Seeding runs after the server is constructed, so the socket is bound and the app knows its
    // address, but before any request is accepted.
    if (app.config.seed_demo) {
      quoril::seed_demo(app);
    }
    if (app.config.seed_bench_contacts) {
      quoril::seed_bench_contacts(app);
    }
    if (app.config.seed_bench_organize) {
      quoril::seed_bench_organize(app);
    }
    server.run();
    // Hashing and insight jobs hold connections of the server; they end before the server
    // goes away.
    app.hashing.stop();
    app.insights.stop();
  } catch (const std::exception& error) {
    std::cerr << "quoril-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

// Test-only tool: fills a reference service's data directory with the injection corpus, written
// straight into storage past the service's escaping. See seed/injection.hpp.
//
//   quoril-inject-payloads --data DIR --payloads FILE [--per-carrier N]
//                          [--user MOBILE] [--peer MOBILE]
//
// Run it against a data directory the service has seeded with --seed demo (while the service
// runs or not); it prints the layout as JSON: which group holds which carrier and payloads.
#include <chrono>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "seed/injection.hpp"
#include "store/store.hpp"

namespace {

std::vector<std::string> read_corpus(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + file);
  }
  std::stringstream text;
  text << in.rdbuf();
  auto corpus = nlohmann::json::parse(text.str());
  if (!corpus.is_array()) {
    throw std::runtime_error(file + " is not a JSON array of strings");
  }
  std::vector<std::string> payloads;
  for (const auto& item : corpus) {
    if (!item.is_string()) {
      throw std::runtime_error(file + " is not a JSON array of strings");
    }
    payloads.push_back(item.get<std::string>());
  }
  return payloads;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string data_dir;
  std::string corpus_file;
  quoril::InjectionOptions options;
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      auto value = [&]() -> const std::string& {
        if (i + 1 >= args.size()) {
          throw std::invalid_argument(args[i] + " needs a value");
        }
        return args[++i];
      };
      if (args[i] == "--data") {
        data_dir = value();
      } else if (args[i] == "--payloads") {
        corpus_file = value();
      } else if (args[i] == "--per-carrier") {
        options.per_carrier = std::stoul(value());
      } else if (args[i] == "--user") {
        options.user_mobile = value();
      } else if (args[i] == "--peer") {
        options.peer_mobile = value();
      } else {
        throw std::invalid_argument("unknown argument " + args[i]);
      }
    }
    if (data_dir.empty() || corpus_file.empty()) {
      throw std::invalid_argument("--data and --payloads are required");
    }
  } catch (const std::exception& error) {
    std::cerr << "quoril-inject-payloads: " << error.what() << "\n";
    return 2;
  }
  try {
    quoril::Store store(std::filesystem::path(data_dir) / "quoril.db");
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    auto layout = quoril::inject_payloads(store, read_corpus(corpus_file), options, now);
    std::cout << layout.to_json().dump() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "quoril-inject-payloads: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

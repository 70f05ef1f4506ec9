// Prints the headers the shell sends with app pages, for the browser page tests: the
// content-security policy and the content type of each path given.
#include <nlohmann/json.hpp>

#include <cstdio>

#include "host/app_context.hpp"
#include "host/embedded_assets.hpp"

int main(int argc, char** argv) {
  nlohmann::ordered_json out;
  out["content_security_policy"] = tovri::content_security_policy();
  auto& types = out["content_types"] = nlohmann::ordered_json::object();
  for (int i = 1; i < argc; ++i) types[argv[i]] = std::string(tovri::content_type_for(argv[i]));
  std::puts(out.dump().c_str());
  return 0;
}

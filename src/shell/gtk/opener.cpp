// Web addresses open in the user's browser; nothing else leaves the program this way (a file,
// a script or another program's scheme from a page could run something).
#include <gio/gio.h>

#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

bool open_url(const Json& args, std::string& error) {
  auto it = args.find("url");
  if (it == args.end() || !it->is_string()) {
    error = "invalid args `url` for command `open_url`: expected a text";
    return false;
  }
  const std::string url = it->get<std::string>();
  GError* parse_error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &parse_error);
  if (uri == nullptr) {
    error = "not a web address: " + std::string(parse_error ? parse_error->message : url);
    g_clear_error(&parse_error);
    return false;
  }
  const std::string scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool web = (scheme == "http" || scheme == "https") && host != nullptr && *host != '\0';
  g_uri_unref(uri);
  if (!web) {
    error = "only http and https addresses are opened, not `" + scheme + ":`";
    return false;
  }
  GError* launch_error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &launch_error)) {
    error = "could not open the address: " +
            std::string(launch_error ? launch_error->message : "no browser");
    g_clear_error(&launch_error);
    return false;
  }
  return true;
}

}  // namespace tovri::gtk

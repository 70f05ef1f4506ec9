// Web addresses open in the user's browser; nothing else leaves the program this way (a file,
// a script or another program's scheme from a page could run something).
#include <gio/gio.h>

#include <utility>

#include "shell/gtk/surfaces.hpp"

namespace tovri::gtk {

Status open_url(const std::string& url) {
  GError* parse_error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &parse_error);
  if (uri == nullptr) {
    std::string why = "not a web address: " + std::string(parse_error ? parse_error->message : url);
    g_clear_error(&parse_error);
    return Error{std::move(why)};
  }
  const std::string scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool web = (scheme == "http" || scheme == "https") && host != nullptr && *host != '\0';
  g_uri_unref(uri);
  if (!web) {
    std::string why = "only http and https addresses are opened, not `" + scheme + ":`";
    return Error{std::move(why)};
  }
  GError* launch_error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &launch_error)) {
    std::string why = "could not open the address: " +
                      std::string(launch_error ? launch_error->message : "no browser");
    g_clear_error(&launch_error);
    return Error{std::move(why)};
  }
  return {};
}

}  // namespace tovri::gtk

/*
 * Downloads one address with libcurl's easy interface, once check_update_url allows it. run
 * configures the transfer and maps its outcome to one error text. fetch_text and fetch_to_file
 * differ only in the Sink they pass. on_data fills either a string or a file descriptor while
 * enforcing the byte cap, and on_progress forwards counts to an optional callback. curl's global
 * setup runs once per process.
 */
#include "shell/updater/update_fetch.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "shell/updater/update_manifest.hpp"

namespace tovri {

namespace {

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Exactly one of `text` and `fd` is used; `text` wins when set. The flags let run tell why libcurl
// aborted a transfer.
struct Sink {
  std::uint64_t max_bytes = 0;
  std::uint64_t got = 0;
  bool too_large = false;
  bool write_failed = false;
  std::string* text = nullptr;
  int fd = -1;
  const std::function<void(std::uint64_t, std::uint64_t)>* progress = nullptr;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const size_t bytes = size * count;
  // Returning less than was offered makes libcurl abort. For example, with a 262144-byte cap,
  // 262000 bytes already got and a 200-byte chunk, the transfer stops here.
  if (sink.got + bytes > sink.max_bytes) {
    sink.too_large = true;
    return 0;
  }
  sink.got += bytes;
  if (sink.text) {
    sink.text->append(data, bytes);
    return bytes;
  }
  size_t written = 0;
  // write may store only part of a chunk, so it repeats. A zero result counts as failure rather
  // than looping forever.
  while (written < bytes) {
    const ssize_t n = ::write(sink.fd, data + written, bytes - written);
    if (n <= 0) {
      sink.write_failed = true;
      return 0;
    }
    written += static_cast<size_t>(n);
  }
  return bytes;
}

// total is 0 while the server has not given a length; returning 0 lets the transfer go on.
int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& sink = *static_cast<Sink*>(user);
  if (sink.progress && *sink.progress) {
    (*sink.progress)(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total));
  }
  return 0;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Status run(const std::string& url, const FetchLimits& limits, Sink& sink) {
  if (auto allowed = check_update_url(url); !allowed) return allowed;
  global_init();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Error{"the download could not start"};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects go to https only, whatever the first address was.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.low_speed_seconds);
  // This refuses an announced length up front; a body without one is caught by on_data.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "tovri-updater");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // The buffer must live through curl_easy_perform, which fills it on failure.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Size and write failures are checked before the curl code, since either abort shows up from
  // libcurl only as a write error.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return Error{"the download from " + url + " is larger than " +
                 std::to_string(limits.max_bytes) + " bytes"};
  }
  if (sink.write_failed) return Error{"the download could not be written to disk"};
  if (code == CURLE_OPERATION_TIMEDOUT)
    return Error{"the download from " + url + " timed out or came too slowly"};
  if (code != CURLE_OK) {
    return Error{"the download from " + url +
                 " failed: " + (error[0] ? std::string(error) : curl_easy_strerror(code))};
  }
  // Redirects have been followed by now, so this is the final response; any status but 200 fails,
  // even after a full body.
  if (status != 200)
    return Error{"the server answered HTTP " + std::to_string(status) + " for " + url};
  return {};
}

}  // namespace

Result<std::string> fetch_text(const std::string& url, const FetchLimits& limits) {
  std::string body;
  Sink sink;
  sink.max_bytes = limits.max_bytes;
  sink.text = &body;
  if (auto fetched = run(url, limits, sink); !fetched) return fetched.failure();
  return body;
}

Status fetch_to_file(const std::string& url, const FetchLimits& limits,
                     const std::filesystem::path& to,
                     const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  // O_EXCL fails if the file exists, so callers must remove an old one first. The mode 0600 makes
  // it owner-only.
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"the download cannot be written beside the installation"};
  Sink sink;
  sink.max_bytes = limits.max_bytes;
  sink.fd = fd;
  sink.progress = &progress;
  auto result = run(url, limits, sink);
  // fsync runs only after a good transfer; the descriptor is closed on every path.
  if (result && ::fsync(fd) != 0) result = Error{"the download could not be written to disk"};
  ::close(fd);
  return result;
}

}  // namespace tovri

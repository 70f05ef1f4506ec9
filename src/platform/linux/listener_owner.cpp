#include "platform/listener_owner.hpp"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/regular_file.hpp"

namespace tovri {

namespace {

constexpr int TCP_LISTEN_STATE = 10;

// They report a size of 0 and are read to their end, up to the limit.
std::string proc_text(const char* path) {
  constexpr std::size_t MAX_BYTES = 64u * 1024 * 1024;
  return read_regular_file(path, MAX_BYTES, Links::follow).value_or(std::string());
}

// The address receives connections to 127.0.0.1: 127.0.0.1 or any address, in either family.
bool takes_loopback(int family, const __be32* address) {
  const __be32 loopback = htonl(INADDR_LOOPBACK);
  if (family == AF_INET) return address[0] == loopback || address[0] == 0;
  if (address[0] != 0 || address[1] != 0) return false;
  if (address[2] == 0 && address[3] == 0) return true;  // ::
  return address[2] == htonl(0xFFFF) && (address[3] == loopback || address[3] == 0);
}

// Asks the kernel for the listening TCP sockets of one family (only those: the established ones
// are not walked, which is what makes this cheaper than reading /proc/net/tcp). Counts ours on
// the port; false when one is another user's; nothing when the kernel cannot be asked.
std::optional<bool> diag_listeners(int family, std::uint16_t port, uid_t uid, int& found) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = static_cast<__u8>(family);
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = 1u << TCP_LISTEN_STATE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::optional<bool> result;
  alignas(nlmsghdr) char buffer[16384];
  for (bool done = false; !done;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    auto left = static_cast<int>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left);
         h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE) {
        result = true;
        done = true;
        break;
      }
      if (h->nlmsg_type == NLMSG_ERROR) {
        done = true;
        break;
      }
      if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
      const auto* row = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (ntohs(row->id.idiag_sport) != port || !takes_loopback(family, row->id.idiag_src))
        continue;
      if (row->idiag_uid != uid) {
        ::close(fd);
        return false;
      }
      ++found;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace

bool loopback_listener_is_ours(std::uint16_t port) {
  const uid_t uid = ::geteuid();
  int found = 0;
  if (auto v4 = diag_listeners(AF_INET, port, uid, found)) {
    if (!*v4) return false;
    auto v6 = diag_listeners(AF_INET6, port, uid, found);
    if (v6 && !*v6) return false;
    if (found > 0) return true;  // a kernel without IPv6 has no listener there either
    if (v6) return false;        // nobody listens on the port
  }
  // Without the diagnostics socket, the tables the kernel prints say the same, more slowly.
  return proc_listeners_owned_by(proc_text("/proc/net/tcp"), proc_text("/proc/net/tcp6"), port,
                                 static_cast<std::uint32_t>(uid));
}

}  // namespace tovri

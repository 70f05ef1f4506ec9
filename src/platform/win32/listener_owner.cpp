#include "platform/listener_owner.hpp"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <vector>

namespace tovri {

namespace {

// The user of a process's token, or our own for pid 0; empty when it cannot be learned.
std::vector<unsigned char> token_user(DWORD pid) {
  HANDLE process =
      pid == 0 ? GetCurrentProcess() : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return {};
  HANDLE token = nullptr;
  std::vector<unsigned char> out;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> info(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
      auto* user = reinterpret_cast<TOKEN_USER*>(info.data());
      const DWORD length = GetLengthSid(user->User.Sid);
      const auto* sid = static_cast<const unsigned char*>(user->User.Sid);
      out.assign(sid, sid + length);
    }
    CloseHandle(token);
  }
  if (pid != 0) CloseHandle(process);
  return out;
}

}  // namespace

bool loopback_listener_is_ours(std::uint16_t port) {
  ULONG size = 0;
  std::vector<unsigned char> buffer;
  DWORD status = ERROR_INSUFFICIENT_BUFFER;
  for (int attempt = 0; attempt < 4 && status == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
    buffer.resize(size);
    status = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE, AF_INET,
                                 TCP_TABLE_OWNER_PID_LISTENER, 0);
  }
  if (status != NO_ERROR) return false;
  const auto ours = token_user(0);
  if (ours.empty()) return false;
  const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  int found = 0;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const auto& row = table->table[i];
    if (ntohs(static_cast<u_short>(row.dwLocalPort)) != port) continue;
    const auto address = ntohl(row.dwLocalAddr);
    if (address != INADDR_LOOPBACK && address != INADDR_ANY) continue;
    if (token_user(row.dwOwningPid) != ours) return false;
    ++found;
  }
  return found > 0;
}

}  // namespace tovri

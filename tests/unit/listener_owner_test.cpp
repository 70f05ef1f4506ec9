#include <gtest/gtest.h>

#include <string>

#include "platform/listener_owner.hpp"

namespace {

const std::string HEADER =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

std::string row(const std::string& local, const std::string& state, int uid) {
  return "   0: " + local + " 00000000:0000 " + state +
         " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) + "        0 5172 1\n";
}

// Little-endian words, as the kernel of this machine prints them (the tests run on x86-64).
const std::string LOOPBACK = "0100007F";
const std::string ANY = "00000000";
const std::string MAPPED_LOOPBACK = "0000000000000000FFFF00000100007F";
const std::string V6_ANY = "00000000000000000000000000000000";
const std::string V6_LOOPBACK = "00000000000000000000000001000000";  // ::1 takes no IPv4

TEST(ListenerOwner, OnlyListenersOfTheUserOnThatPortCount) {
  struct Case {
    const char* what;
    std::string tcp, tcp6;
    bool ours;
  };
  const Case cases[] = {
      {"our listener on 127.0.0.1", row(LOOPBACK + ":1F90", "0A", 1000), "", true},
      {"another user's on 127.0.0.1", row(LOOPBACK + ":1F90", "0A", 65534), "", false},
      {"another user's on every address", row(ANY + ":1F90", "0A", 65534), "", false},
      {"ours, and theirs on :: which also takes IPv4", row(LOOPBACK + ":1F90", "0A", 1000),
       row(V6_ANY + ":1F90", "0A", 65534), false},
      {"theirs on an IPv4-mapped loopback", "", row(MAPPED_LOOPBACK + ":1F90", "0A", 65534), false},
      {"theirs on ::1 takes no IPv4", row(LOOPBACK + ":1F90", "0A", 1000),
       row(V6_LOOPBACK + ":1F90", "0A", 65534), true},
      {"theirs on another port",
       row(LOOPBACK + ":1F90", "0A", 1000) + row(LOOPBACK + ":1F91", "0A", 65534), "", true},
      {"theirs connected, not listening",
       row(LOOPBACK + ":1F90", "0A", 1000) + row(LOOPBACK + ":1F90", "01", 65534), "", true},
      {"nobody listening", row(LOOPBACK + ":1F90", "01", 1000), "", false},
      {"a damaged uid column", row(LOOPBACK + ":1F90", "0A", -1), "", false},
      {"empty tables", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tovri::proc_listeners_owned_by(HEADER + c.tcp, HEADER + c.tcp6, 8080, 1000), c.ours);
  }
}

}  // namespace

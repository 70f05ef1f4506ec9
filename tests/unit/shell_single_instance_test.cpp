// The single-instance guard in one process: the first claim listens, later ones hand over (Linux).
#ifndef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "shell/single_instance.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

TEST(SingleInstance, LaterStartsHandOverToTheFirst) {
  tovri::test::TempDir dir;
  const fs::path socket = dir.path / "data" / "instance.sock";

  auto first = tovri::claim_single_instance(socket, {{"tovri"}, "/first"});
  ASSERT_FALSE(first.handed_over);
  ASSERT_TRUE(first.listener);

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<tovri::SecondStart> starts;
  tovri::serve_second_starts(first.listener, [&](tovri::SecondStart start) {
    std::lock_guard lock(mutex);
    starts.push_back(std::move(start));
    arrived.notify_all();
  });

  auto second = tovri::claim_single_instance(socket, {{"tovri", "--x", "한"}, "/second"});
  EXPECT_TRUE(second.handed_over);
  EXPECT_FALSE(second.listener);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !starts.empty(); }));
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"tovri", "--x", "한"}));
    EXPECT_EQ(starts[0].cwd, "/second");
  }

  // Once released, the name is free again, even with a socket file left behind.
  tovri::release_single_instance(first.listener);
  EXPECT_FALSE(fs::exists(socket));
  tovri::test::write_file(socket, "");
  auto third = tovri::claim_single_instance(socket, {{"tovri"}, "/third"});
  EXPECT_FALSE(third.handed_over);
  EXPECT_TRUE(third.listener);
  tovri::release_single_instance(third.listener);
}

TEST(SingleInstance, NoPlaceForTheSocketRunsUnguarded) {
  tovri::test::TempDir dir;
  const fs::path socket = dir.path / std::string(200, 'x') / "instance.sock";
  auto claim = tovri::claim_single_instance(socket, {{"tovri"}, "/"});
  EXPECT_FALSE(claim.handed_over);
  EXPECT_FALSE(claim.listener);
}

}  // namespace

#endif

// The single-instance guard in one process: the first claim listens, later ones hand over (Linux).
#ifndef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/local_socket.hpp"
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
  EXPECT_FALSE(fs::exists(socket.string() + ".lock")) << "the lock goes with the socket";
  tovri::test::write_file(socket, "");
  auto third = tovri::claim_single_instance(socket, {{"tovri"}, "/third"});
  EXPECT_FALSE(third.handed_over);
  EXPECT_TRUE(third.listener);
  tovri::release_single_instance(third.listener);
}

// A start waiting on the lock while the pet quits (which removes the lock file under the lock)
// must end up holding the file at that name, not the removed one another start could not see.
TEST(SingleInstance, AWaiterLocksTheFileThereNowOnceTheHolderRemovedIt) {
  tovri::test::TempDir dir;
  const fs::path path = dir.path / "instance.sock.lock";
  std::optional<tovri::FileLock> holder{tovri::lock_file(path)};
  ASSERT_TRUE(holder->held());
  std::promise<bool> locked;
  std::thread waiter([&] {
    const tovri::FileLock lock = tovri::lock_file(path);
    locked.set_value(lock.held() && fs::exists(path));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the waiter blocks on the lock
  fs::remove(path);
  holder.reset();
  auto result = locked.get_future();
  EXPECT_TRUE(result.get());
  waiter.join();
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

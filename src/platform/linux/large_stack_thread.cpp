#include "platform/large_stack_thread.hpp"

#include <pthread.h>

#include <cstring>

namespace tovri {

namespace {

void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

Status run_on_large_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (rc == 0)
    rc = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (rc != 0)
    return Error{std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")"};
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace tovri

#pragma once
// A large buffer whose pages are in place before it is first written. A page touched for the first
// time costs a fault of its own (tens of microseconds each on a virtual machine); asked for all at
// once, they cost one call.
#include <cstddef>

namespace tovri {

class PopulatedBuffer {
 public:
  explicit PopulatedBuffer(std::size_t bytes);
  PopulatedBuffer(const PopulatedBuffer&) = delete;
  PopulatedBuffer& operator=(const PopulatedBuffer&) = delete;
  ~PopulatedBuffer();

  char* data() const { return data_; }

 private:
  char* data_;
  std::size_t bytes_;
  bool mapped_;
};

}  // namespace tovri

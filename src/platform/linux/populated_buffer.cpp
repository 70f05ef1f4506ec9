#include "platform/populated_buffer.hpp"

#include <sys/mman.h>

namespace tovri {

PopulatedBuffer::PopulatedBuffer(std::size_t bytes) : data_(nullptr), bytes_(bytes), mapped_(true) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p != MAP_FAILED) {
    data_ = static_cast<char*>(p);
  } else {
    // Pages that fault one by one still serve.
    mapped_ = false;
    data_ = new char[bytes];
  }
}

PopulatedBuffer::~PopulatedBuffer() {
  if (mapped_) {
    ::munmap(data_, bytes_);
  } else {
    delete[] data_;
  }
}

}  // namespace tovri

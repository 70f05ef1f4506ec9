// Brotli decoding of the embedded front end. Builds without a front end (the Windows build has
// no shell) have no decoder and nothing to decode.
#include "host/embedded_assets.hpp"

#ifdef TOVRI_HAS_BROTLI
#include <brotli/decode.h>
#endif

namespace tovri {

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t data_size,
                                             std::size_t size) {
#ifdef TOVRI_HAS_BROTLI
  std::string out(size, '\0');
  std::size_t decoded = size;
  // A stream that decodes to more than the recorded size does not fit and fails.
  const auto result = BrotliDecoderDecompress(data_size, data, &decoded,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) return std::nullopt;
  return out;
#else
  (void)data;
  (void)data_size;
  (void)size;
  return std::nullopt;
#endif
}

}  // namespace tovri

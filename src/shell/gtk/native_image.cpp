// Pictures from the pages' bytes.
#include "shell/gtk/surfaces.hpp"
#include "shell/invalid_args.hpp"

namespace tovri::gtk {

namespace {

// Bounding both sides to 1024 keeps width * height * 4 at most 4,194,304, so the product and the
// int casts below cannot overflow.
constexpr std::int64_t MAX_SIDE = 1024;

bool fits(std::int64_t side) { return side >= 1 && side <= MAX_SIDE; }

}  // namespace

// Checks the sides, then the list's length, then each byte as it copies it in. On success the
// caller receives the new pixbuf's only reference.
Result<GdkPixbuf*> image_from_args(const NewImageArgs& args) {
  if (!fits(args.width) || !fits(args.height)) {
    return Error{invalid_args("width`, `height", "new", "expected whole numbers from 1 to 1024")};
  }
  if (!args.rgba.is_array()) return Error{invalid_args("rgba", "new", "expected a list of bytes")};
  const std::int64_t width = args.width;
  const std::int64_t height = args.height;
  const nlohmann::json& bytes = args.rgba;
  // For example, a 2 x 3 picture needs 24 bytes.
  const std::size_t expected = static_cast<std::size_t>(width * height * 4);
  if (bytes.size() != expected) {
    return Error{"the picture has " + std::to_string(bytes.size()) + " bytes where " +
                 std::to_string(width) + " x " + std::to_string(height) + " RGBA needs " +
                 std::to_string(expected)};
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                     static_cast<int>(height));
  if (pixbuf == nullptr) {
    return Error{"out of memory for the picture"};
  }
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // A row may hold padding past width * 4 bytes, so each row starts at y * stride, while i runs
  // through the list without gaps.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  std::size_t i = 0;
  for (std::int64_t y = 0; y < height; ++y) {
    for (std::int64_t x = 0; x < width * 4; ++x, ++i) {
      const Json& b = bytes[i];
      if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
        // Drops the half-filled pixbuf so a bad byte leaks nothing.
        g_object_unref(pixbuf);
        return Error{invalid_args(
            "rgba", "new", "byte " + std::to_string(i) + " is not a whole number from 0 to 255")};
      }
      pixels[y * stride + x] = static_cast<guchar>(b.get<std::int64_t>());
    }
  }
  return pixbuf;
}

}  // namespace tovri::gtk

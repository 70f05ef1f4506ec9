/* Waits for the first pixel on the X screen that is not black and prints "drawn" then. The
 * benches start it on a server with a black root window and no other client, so the first such
 * pixel is the first frame of the program under test on screen, whatever draws it.
 * Usage: screen_watch [timeout seconds] (default 30); exit code 1 on timeout. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int drawn(XImage *image) {
  if (image->bits_per_pixel == 32) {
    for (int y = 0; y < image->height; y++) {
      const unsigned int *row =
          (const unsigned int *)(image->data + (long)y * image->bytes_per_line);
      for (int x = 0; x < image->width; x++) {
        if ((row[x] & 0xffffff) != 0) return 1;
      }
    }
    return 0;
  }
  for (int y = 0; y < image->height; y++) {
    for (int x = 0; x < image->width; x++) {
      if ((XGetPixel(image, x, y) & 0xffffff) != 0) return 1;
    }
  }
  return 0;
}

int main(int argc, char **argv) {
  double timeout = argc > 1 ? atof(argv[1]) : 30.0;
  Display *display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "screen_watch: cannot open the display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  int width = DisplayWidth(display, DefaultScreen(display));
  int height = DisplayHeight(display, DefaultScreen(display));
  printf("watching\n");
  fflush(stdout);
  const double deadline = now() + timeout;
  const struct timespec pause = {0, 2000000};
  while (now() < deadline) {
    XImage *image =
        XGetImage(display, root, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (image != NULL) {
      int found = drawn(image);
      XDestroyImage(image);
      if (found) {
        printf("drawn\n");
        fflush(stdout);
        return 0;
      }
    }
    nanosleep(&pause, NULL);
  }
  return 1;
}

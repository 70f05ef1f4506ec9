/* Waits for the first pixel on the X screen that is not black and prints "drawn" then. The
 * benches start it on a server with a black root window and no other client, so the first such
 * pixel is the first frame of the program under test on screen, whatever draws it. The screen is
 * read through shared memory where the server offers it: a whole-screen XGetImage takes about
 * 80 ms on Xvfb, which would be the watch's resolution.
 * Usage: screen_watch [timeout seconds] (default 30); exit code 1 on timeout. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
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
  XShmSegmentInfo segment = {0};
  XImage *shared = NULL;
  if (XShmQueryExtension(display)) {
    const int screen = DefaultScreen(display);
    shared = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                             ZPixmap, NULL, &segment, (unsigned)width, (unsigned)height);
  }
  if (shared != NULL) {
    segment.shmid =
        shmget(IPC_PRIVATE, (size_t)shared->bytes_per_line * shared->height, IPC_CREAT | 0600);
    segment.shmaddr = segment.shmid < 0 ? (char *)-1 : shmat(segment.shmid, NULL, 0);
    if (segment.shmaddr == (char *)-1 || !XShmAttach(display, &segment)) {
      XDestroyImage(shared);
      shared = NULL;
    } else {
      shared->data = segment.shmaddr;
      XSync(display, False);
    }
    // Removed once both sides have let go of it, whatever ends this program.
    if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, NULL);
  }
  printf("watching\n");
  fflush(stdout);
  const double deadline = now() + timeout;
  const struct timespec pause = {0, 2000000};
  while (now() < deadline) {
    int found = 0;
    if (shared != NULL) {
      found = XShmGetImage(display, root, shared, 0, 0, AllPlanes) && drawn(shared);
    } else {
      XImage *image =
          XGetImage(display, root, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
      if (image != NULL) {
        found = drawn(image);
        XDestroyImage(image);
      }
    }
    if (found) {
      printf("drawn\n");
      fflush(stdout);
      return 0;
    }
    nanosleep(&pause, NULL);
  }
  return 1;
}

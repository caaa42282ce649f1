// Starts the program on a display with no window manager and watches the X server: when the start-up
// dialog is mapped the splash's picture must already be gone from the screen, and when the dialog is
// first drawn its list must show the dialog, not what lay beneath. Exit 0 when both hold.
// Usage: cvl-startup-probe PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kDialogTitle = "Welcome to the Corvalen";
constexpr const char* kFrameTitle = "Corvalen";
// The splash is a picture of sky and grass; the toolkit's windows are greys with a few coloured marks
// (a checked radio button, a focus ring).
constexpr double kMostColouredShare = 0.05;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

std::string Title(Display* display, Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

// The share of strongly coloured pixels in the screen's rectangle.
double ColouredShare(Display* display, const Rect& r) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), r.x, r.y, unsigned(r.w), unsigned(r.h),
                              AllPlanes, ZPixmap);
    if (!image) return 1;
    long coloured = 0;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const int red = int(p >> 16 & 255), green = int(p >> 8 & 255), blue = int(p & 255);
            const int high = std::max(red, std::max(green, blue)), low = std::min(red, std::min(green, blue));
            if (high - low > 40) ++coloured;
        }
    XDestroyImage(image);
    return double(coloured) / (double(r.w) * r.h);
}

// The part of the dialog that holds its list: the middle two thirds across, a band through the middle.
Rect ListArea(const Rect& dialog) {
    return {dialog.x + dialog.w / 6, dialog.y + dialog.h * 2 / 5, dialog.w * 2 / 3, dialog.h / 5};
}

// Windows come and go, and some take input only and hold no picture: a request about one of those
// fails harmlessly.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the display has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    const auto stop = [&](int code) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        XCloseDisplay(display);
        return code;
    };

    std::map<Window, Rect> places;
    Rect splash, dialog;
    Window dialogWindow = 0;
    std::vector<Window> mappedBefore;
    bool splashSeen = false, dialogMapped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (;;) {
        while (!XPending(display)) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::printf("FAIL: %s\n", !dialogMapped ? "the start-up dialog never came"
                                                       : "the start-up dialog was never drawn");
                return stop(1);
            }
            if (waitpid(child, nullptr, WNOHANG) == child) {
                std::printf("FAIL: the program ended before its start-up dialog was drawn\n");
                XCloseDisplay(display);
                return 1;
            }
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, 100);
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            const XCreateWindowEvent& created = event.xcreatewindow;
            places[created.window] = {created.x, created.y, created.width, created.height};
            // Every drawing into a new top-level reported from its start.
            XDamageCreate(display, created.window, XDamageReportNonEmpty);
        } else if (event.type == ConfigureNotify) {
            const XConfigureEvent& moved = event.xconfigure;
            places[moved.window] = {moved.x, moved.y, moved.width, moved.height};
        } else if (event.type == MapNotify) {
            const Window window = event.xmap.window;
            const std::string title = Title(display, window);
            if (title == kDialogTitle) {
                dialogWindow = window;
                dialog = places[window];
                dialogMapped = true;
                // The splash: a window mapped before the dialog, at its last size (it is mapped
                // before it is sized).
                for (Window shown : mappedBefore)
                    if (places[shown].w >= 300 && places[shown].h >= 150) {
                        splash = places[shown];
                        splashSeen = true;
                    }
                if (!splashSeen) {
                    std::printf("FAIL: the dialog came without the splash before it\n");
                    return stop(1);
                }
                const double left = ColouredShare(display, splash);
                std::printf("dialog mapped; the splash's place is %.1f%% coloured\n", left * 100);
                if (left > kMostColouredShare) {
                    std::printf("FAIL: the splash's picture is still on the screen as the dialog comes\n");
                    return stop(1);
                }
            } else if (!dialogMapped && title != kFrameTitle) {
                mappedBefore.push_back(window);
            }
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto& damaged = reinterpret_cast<const XDamageNotifyEvent&>(event);
            XDamageSubtract(display, damaged.damage, None, None);
            if (!dialogMapped || damaged.drawable != dialogWindow) continue;
            XSync(display, False);
            const double list = ColouredShare(display, ListArea(dialog));
            std::printf("dialog drawn; its list is %.1f%% coloured\n", list * 100);
            if (list > kMostColouredShare) {
                std::printf("FAIL: the dialog's list shows the splash\n");
                return stop(1);
            }
            std::printf("PASS\n");
            return stop(0);
        }
    }
}

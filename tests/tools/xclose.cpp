// xclose NAME: asks every top-level X11 window whose title is exactly NAME to close,
// the way a window manager's close button does (WM_PROTOCOLS / WM_DELETE_WINDOW).
// Exit codes: 0 a request was sent; 1 no such window accepts the request; 2 usage or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

// The property's bytes whatever its type: Qt writes titles as UTF8_STRING, older clients as STRING.
bool readTextProperty(Display* display, Window window, Atom property, std::string& text)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) != Success)
        return false;
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (type == None || format != 8)
        return false;
    text.assign(reinterpret_cast<const char*>(data), count);
    return true;
}

bool hasTitle(Display* display, Window window, const std::string& title)
{
    std::string text;
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    if (readTextProperty(display, window, netWmName, text) && text == title)
        return true;
    return readTextProperty(display, window, XA_WM_NAME, text) && text == title;
}

bool acceptsDelete(Display* display, Window window, Atom deleteWindow)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    std::unique_ptr<Atom, XFreeDeleter> owned(protocols);
    for (int i = 0; i < count; ++i) {
        if (protocols[i] == deleteWindow)
            return true;
    }
    return false;
}

// Client windows are children of the root, or of a frame when a window manager reparents them.
void collectCandidates(Display* display, Window parent, int depth, std::vector<Window>& out)
{
    Window root = 0;
    Window ignored = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &ignored, &children, &count))
        return;
    std::unique_ptr<Window, XFreeDeleter> owned(children);
    for (unsigned int i = 0; i < count; ++i) {
        out.push_back(children[i]);
        if (depth < 2)
            collectCandidates(display, children[i], depth + 1, out);
    }
}

// A window may vanish while we look at it; that is no reason to stop.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

void sendDelete(Display* display, Window window, Atom protocols, Atom deleteWindow)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xclose WINDOW-TITLE\n");
        return 2;
    }
    const std::string title = argv[1];
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "xclose: cannot open the X display\n");
        return 2;
    }
    Display* d = display.get();
    XSetErrorHandler(ignoreXError);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);

    std::vector<Window> candidates;
    collectCandidates(d, DefaultRootWindow(d), 0, candidates);
    int sent = 0;
    for (Window window : candidates) {
        if (hasTitle(d, window, title) && acceptsDelete(d, window, deleteWindow)) {
            sendDelete(d, window, protocols, deleteWindow);
            ++sent;
        }
    }
    XSync(d, False);
    if (sent == 0) {
        std::fprintf(stderr, "xclose: no window titled \"%s\" accepts WM_DELETE_WINDOW\n", title.c_str());
        return 1;
    }
    return 0;
}

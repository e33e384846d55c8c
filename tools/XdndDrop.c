/* Drops files on a window the way a file manager does, through the XDND protocol: XdndEnter,
   XdndPosition and XdndDrop client messages, the file list handed over as "text/uri-list"
   when the target asks for the selection. Exits once the target says it has finished, with 0
   when it accepted the drop.

   Usage: xdnd-drop <window id> <x> <y> <path>...
   x and y are relative to the window; paths must be absolute. */

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/time.h>

static Display* display;
static Window source, target;
static Atom xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndDrop, xdndFinished, xdndLeave,
    xdndSelection, xdndActionCopy, uriList;

static void sendMessage (Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event;
    memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent (display, target, False, NoEventMask, &event);
    XFlush (display);
}

/* Percent-encodes every byte outside the unreserved set and '/'. */
static void appendUri (char** list, size_t* length, const char* path)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t needed = *length + 7 + 3 * strlen (path) + 3;
    char* out = realloc (*list, needed);

    if (out == NULL)
        exit (3);

    *list = out;
    out += *length;
    out += sprintf (out, "file://");

    for (const unsigned char* c = (const unsigned char*) path; *c != 0; ++c)
    {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
            || strchr ("-._~/", *c) != NULL)
        {
            *out++ = (char) *c;
        }
        else
        {
            *out++ = '%';
            *out++ = hex[*c >> 4];
            *out++ = hex[*c & 15];
        }
    }

    *out++ = '\r';
    *out++ = '\n';
    *out = 0;
    *length = (size_t) (out - *list);
}

static void answerSelectionRequest (const XSelectionRequestEvent* request, const char* uris, size_t length)
{
    XEvent reply;
    memset (&reply, 0, sizeof (reply));
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    reply.xselection.property = None;

    if (request->selection == xdndSelection && request->target == uriList && request->property != None)
    {
        XChangeProperty (display, request->requestor, request->property, uriList, 8, PropModeReplace,
                         (const unsigned char*) uris, (int) length);
        reply.xselection.property = request->property;
    }

    XSendEvent (display, request->requestor, False, NoEventMask, &reply);
    XFlush (display);
}

/* The next event within the time left, or 0 when none came. */
static int nextEvent (XEvent* event, struct timeval* deadline)
{
    for (;;)
    {
        if (XPending (display) > 0)
        {
            XNextEvent (display, event);
            return 1;
        }

        struct timeval now, left;
        gettimeofday (&now, NULL);

        if (! timercmp (&now, deadline, <))
            return 0;

        timersub (deadline, &now, &left);
        fd_set fds;
        FD_ZERO (&fds);
        FD_SET (ConnectionNumber (display), &fds);
        select (ConnectionNumber (display) + 1, &fds, NULL, NULL, &left);
    }
}

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        fprintf (stderr, "usage: %s <window id> <x> <y> <path>...\n", argv[0]);
        return 2;
    }

    display = XOpenDisplay (NULL);

    if (display == NULL)
    {
        fprintf (stderr, "xdnd-drop: no display\n");
        return 2;
    }

    target = (Window) strtoul (argv[1], NULL, 0);
    const int x = atoi (argv[2]), y = atoi (argv[3]);

    char* uris = NULL;
    size_t length = 0;

    for (int i = 4; i < argc; ++i)
        appendUri (&uris, &length, argv[i]);

    xdndAware = XInternAtom (display, "XdndAware", False);
    xdndEnter = XInternAtom (display, "XdndEnter", False);
    xdndPosition = XInternAtom (display, "XdndPosition", False);
    xdndStatus = XInternAtom (display, "XdndStatus", False);
    xdndDrop = XInternAtom (display, "XdndDrop", False);
    xdndFinished = XInternAtom (display, "XdndFinished", False);
    xdndLeave = XInternAtom (display, "XdndLeave", False);
    xdndSelection = XInternAtom (display, "XdndSelection", False);
    xdndActionCopy = XInternAtom (display, "XdndActionCopy", False);
    uriList = XInternAtom (display, "text/uri-list", False);

    source = XCreateSimpleWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, xdndSelection, source, CurrentTime);

    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates (display, target, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);

    /* The protocol version is the lower of ours (5) and the one the window announces. */
    long version = 5;
    Atom type;
    int format;
    unsigned long items, bytesLeft;
    unsigned char* announced = NULL;

    if (XGetWindowProperty (display, target, xdndAware, 0, 1, False, AnyPropertyType, &type, &format, &items,
                            &bytesLeft, &announced) != Success || announced == NULL || items == 0)
    {
        fprintf (stderr, "xdnd-drop: the window takes no drops\n");
        return 1;
    }

    if (*(const unsigned long*) announced < (unsigned long) version)
        version = (long) *(const unsigned long*) announced;

    XFree (announced);
    sendMessage (xdndEnter, version << 24, (long) uriList, None, None);
    sendMessage (xdndPosition, 0, ((long) rootX << 16) | (rootY & 0xffff), CurrentTime, (long) xdndActionCopy);

    /* For the whole exchange: a loaded machine may take many seconds over a folder it lists. */
    struct timeval deadline, span = { 60, 0 };
    gettimeofday (&deadline, NULL);
    timeradd (&deadline, &span, &deadline);

    /* One answer to the enter and one to the position: the drop goes after the second, so that
       it lands where the position said. */
    int accepted = -1, dropped = 0, statuses = 0, requests = 0;
    XEvent event;

    while (nextEvent (&event, &deadline))
    {
        if (event.type == SelectionRequest)
        {
            answerSelectionRequest (&event.xselectionrequest, uris, length);
            ++requests;
        }
        else if (event.type == ClientMessage && event.xclient.message_type == xdndStatus && ! dropped)
        {
            accepted = (event.xclient.data.l[1] & 1) != 0;

            if (! accepted)
            {
                sendMessage (xdndLeave, 0, 0, 0, 0);
                break;
            }

            if (++statuses == 2)
            {
                sendMessage (xdndDrop, 0, CurrentTime, 0, 0);
                dropped = 1;
            }
        }
        else if (event.type == ClientMessage && event.xclient.message_type == xdndFinished)
        {
            XCloseDisplay (display);
            free (uris);
            return 0;
        }
    }

    if (accepted == 0)
        fprintf (stderr, "xdnd-drop: the window refused the drop\n");
    else
        fprintf (stderr, "xdnd-drop: no answer from the window (%d of 2 statuses, drop %s, %d data requests answered)\n",
                 statuses, dropped ? "sent" : "not sent", requests);

    XCloseDisplay (display);
    free (uris);
    return 1;
}

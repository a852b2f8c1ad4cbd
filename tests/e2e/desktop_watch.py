#!/usr/bin/env python3
"""Watches an X display for windows that stand over a full-screen window.

    desktop_watch.py <name of the full-screen window, a regular expression> <allowed names...>

Every 50 ms it looks at the top-level windows (those of the root, with a window manager's frame
the named window inside it), in their stacking order: every viewable window above the full-screen
one that reaches onto the screen must bear one of the allowed names (regular expressions);
each other one is printed once ("over: NAME WxH+X+Y"). It runs until its standard input closes
and ends with "looked N times, M windows over it".
"""
import ctypes
import ctypes.util
import re
import select
import sys
import time

xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
Window = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
xlib.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
# Windows come and go while they are looked at: an error about one that went is no failure.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
xlib.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("desktop_watch: no display")
root = xlib.XDefaultRootWindow(display)


def children(window):
    root_return, parent, kids, count = Window(), Window(), ctypes.POINTER(Window)(), ctypes.c_uint()
    if not xlib.XQueryTree(display, window, ctypes.byref(root_return), ctypes.byref(parent), ctypes.byref(kids),
                           ctypes.byref(count)):
        return []
    found = [kids[i] for i in range(count.value)]
    if kids:
        xlib.XFree(kids)
    return found


def name_of(window, depth=0):
    text = ctypes.c_char_p()
    if xlib.XFetchName(display, window, ctypes.byref(text)) and text.value is not None:
        name = text.value.decode("utf-8", "replace")
        xlib.XFree(text)
        return name
    if depth < 2:
        for kid in children(window):
            name = name_of(kid, depth + 1)
            if name:
                return name
    return ""


def main():
    booth = re.compile(sys.argv[1])
    allowed = [re.compile(pattern) for pattern in sys.argv[2:]]
    attributes = XWindowAttributes()
    xlib.XGetWindowAttributes(display, root, ctypes.byref(attributes))
    screen_width, screen_height = attributes.width, attributes.height
    told, looks, over = set(), 0, 0
    while True:
        looks += 1
        above = False
        for window in children(root):  # bottom to top
            if not xlib.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state != IS_VIEWABLE:
                continue
            name = name_of(window)
            if booth.search(name):
                above = True
                continue
            x, y, w, h = attributes.x, attributes.y, attributes.width, attributes.height
            on_screen = x < screen_width and y < screen_height and x + w > 0 and y + h > 0
            if not above or not on_screen or any(pattern.search(name) for pattern in allowed):
                continue
            key = (name, w, h, x, y)
            if key not in told:
                told.add(key)
                over += 1
                print("over: %s %dx%d%+d%+d" % (name or "(no name)", w, h, x, y), flush=True)
        if select.select([sys.stdin], [], [], 0.05)[0] and not sys.stdin.readline():
            break
    print("looked %d times, %d windows over it" % (looks, over), flush=True)


main()

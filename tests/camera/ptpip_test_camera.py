#!/usr/bin/env python3
"""A compact camera on PTP/IP for the tests and for trying the program without a camera.

    python3 tests/camera/ptpip_test_camera.py --port 15740 --photos tests/fixtures/camera/photos

What the camera does, as a PowerShot compact with remote capture does on the wire:
- One initiator at a time: a second one is refused with Init Fail, reason 2 (busy), while a
  session is held. One session; OpenSession twice answers SessionAlreadyOpen.
- DeviceInfo: vendor extension 0x0000000B, "Canon Inc.", the operations and events of the
  family. Outside remote mode it lists only the camera's base properties (event mode, data
  sizes, battery, clock, model, owner, firmware); InitiateReleaseControl (0x9008) lists the
  shooting properties too and sends CameraModeChanged (0xC00C); TerminateReleaseControl (0x9009)
  and the end of the session leave remote mode.
- Properties (codes, data types, forms and values of a real PowerShot): shooting mode 0xD00C
  (1 P, 2 Tv, 3 Av, 4 M), Tv 0xD01E, Av 0xD01D, ISO 0xD01C, exposure and flash compensation
  0xD01F/0xD020, white balance 0xD013, flash 0xD00A, flash output 0xD042, quality 0xD006, size
  0xD008, file format 0xD007, drive mode 0xD00E, metering 0xD010, AF distance 0xD011, focus
  point 0xD012, beep 0xD00B, photo effect 0xD040, assist light 0xD041, rotation flag 0xD044,
  zoom 0xD02A (a range), camera output 0xD036, the lens and digital zoom values 0xD037-0xD03D,
  rotation 0xD043, capture transfer mode 0xD029, battery 0xD002/0xD003, clock 0xD034, model
  0xD032 (a string), owner 0xD033 (an array of bytes), firmware 0xD031 and the rest.
- Tv is writable only in Tv and M, Av only in Av and M: in the other modes their descriptions
  say read-only with an empty list and hold the value the camera metered. A mode set from the
  computer is answered at once and takes effect about 0.2 s later: until then Tv and Av keep the
  old mode's writability and lists; then come CameraModeChanged (0xC00C) and DevicePropChanged
  for the mode, Tv and Av. A set of a read-only
  property answers AccessDenied, a value outside the list InvalidDevicePropValue, a wrong size
  InvalidDevicePropValue. The apertures on offer narrow as the lens zooms in.
- A value changed on the camera (a dial, the mode dial) is followed by DevicePropChanged
  (0x4006) with its code when the property is listed. Other sets from the computer send no event.
- Events wait in the camera's queue while a session is open; CheckEvent (0x9013) hands out one
  at a time as a Canon event container, and an empty queue gives an empty data phase after
  about a millisecond.
- Capture (0x901A, in remote mode only) goes where the capture transfer mode says: with bit 8
  ("save on the camera") to the card, in DCIM/100CANON, announced by ObjectAdded (0x4002), and
  it stays there; otherwise into the camera's memory, announced by RequestObjectTransfer
  (0xC009), gone when deleted or when remote mode ends. Both end with CaptureComplete (0x400D).
  Bit 8 without a card refuses the capture with StoreNotAvailable. The mode is taken as set
  (libgphoto2 writes 13 though the list says 1-3).
- The camera's own shutter button in remote mode sends ShutterButtonPressed (0xC00B): the
  computer takes the shot. Outside remote mode the camera shoots onto its card by itself (none
  without a card) and announces it with ObjectAdded when a session is open.
- Without --card the camera lists no storage. With --card: storage 0x00010001 (a removable
  DCF card) with GetStorageInfo, GetObjectHandles, GetNumObjects, GetObjectInfo, GetObject,
  GetPartialObject and DeleteObject; the card keeps its photos while the camera runs. Canon's
  GetObjectInfoEx (0x9021) gives an object's folder entry with its "new" flag (0x20), which
  SetObjectArchive (0x9002) clears after a download.
- Viewfinder: ViewfinderOn/Off (0x900B/0x900C) in remote mode, GetViewfinderImage (0x901D)
  serves the frames at the camera's frame rate.
- --model with "Nikon" in it makes a Nikon (vendor extension 0x0000000A, "Nikon Corporation",
  Nikon operations), with "EOS" a Canon EOS (the EOS remote operations); neither has the
  PowerShot remote capture.

Photos come from a folder of JPEGs, served in name order (and again from the first when all
were used); the camera names its files IMG_0001.JPG, IMG_0002.JPG, ... --photo-mb pads every
photo to about that many megabytes (a valid JPEG: padding in APP15 segments).

Control: lines on standard input or on the --control-port connection; codes are hex:
    press                  the camera's own shutter button
    mode N                 turn the mode dial (1 P, 2 Tv, 3 Av, 4 M): writability follows
    dial CODE VALUE        change a property on the camera (VALUE decimal, or hex after 0x),
                           then DevicePropChanged CODE
    event CODE [PARAM...]  queue any event (e.g. "event c00e"); a DevicePropChanged for a code
                           the camera does not have makes libgphoto2's event poll fail
    rotate DEG             turn the camera: 0xD043 and event 0xC00D with 0, 1 (90), 2 (180), 3 (270)
    door open|close        open the card door (event 0xC001) / close it (no event)
    photo-mb N             pad every following photo to about N MB (0: as in the folder)
    card                   prints "card N PATH..." with the files on the card
    unplug / plug          drop every connection and refuse new ones / accept again
    refuse-sessions N      the next N initiators are refused as busy, as by a camera that
                           still holds a session it has not seen end (after a replug)
    fault KIND OPCODE [N]  the next N (default: all) requests of OPCODE go wrong:
                           refuse (answer DeviceBusy), stall (no answer), garbage (a packet of no
                           known type instead of the answer; the operation itself still runs),
                           truncate (half the data, then the connection drops), huge (a data
                           phase of nearly 4 GiB announced, then the connection drops), drop,
                           unplug (half the data, then the camera is unplugged until "plug"),
                           slow (done at once, answered 1.5 s later, as a busy camera does)
    clear                  no more faults
    get CODE               prints "value CODE VALUE" of a property
    frames                 prints "frames N", the viewfinder frames served so far
    requests               prints "requests N OPCODE=N ... OPCODE/PROPERTY=N ...": the operation
                           requests received so far, in all and by operation code (hex), those
                           on a property (GetDevicePropDesc, GetDevicePropValue,
                           SetDevicePropValue) also by property code
    quit
Each control answers "ok" (or its value, "no session" for an event without one, "unknown
command", "bad command").
Standard output tells what happened, one line each: "listening PORT CONTROLPORT",
"refused busy", "session open", "release control on|off", "set CODE VALUE",
"capture HANDLE NAME", "kept HANDLE PATH" (on the card), "fetched HANDLE", "deleted HANDLE",
"button pressed", "mode N", "dial CODE VALUE", "event CODE", "rotate DEG", "viewfinder on|off",
"door open|closed", "unplugged", "plugged", "session closed".
"""

import argparse
import os
import random
import socket
import struct
import sys
import threading
import time

# PTP/IP packet types.
INIT_COMMAND_REQUEST, INIT_COMMAND_ACK, INIT_EVENT_REQUEST, INIT_EVENT_ACK, INIT_FAIL = 1, 2, 3, 4, 5
OPERATION_REQUEST, OPERATION_RESPONSE, EVENT = 6, 7, 8
START_DATA, DATA, CANCEL, END_DATA = 9, 10, 11, 12
INIT_FAIL_BUSY = 2

# Response codes.
RC_OK = 0x2001
RC_GENERAL_ERROR = 0x2002
RC_SESSION_NOT_OPEN = 0x2003
RC_OPERATION_NOT_SUPPORTED = 0x2005
RC_PARAMETER_NOT_SUPPORTED = 0x2006
RC_INVALID_STORAGE_ID = 0x2008
RC_INVALID_OBJECT_HANDLE = 0x2009
RC_PROPERTY_NOT_SUPPORTED = 0x200A
RC_ACCESS_DENIED = 0x200F
RC_STORE_NOT_AVAILABLE = 0x2013
RC_DEVICE_BUSY = 0x2019
RC_INVALID_PARENT_OBJECT = 0x201A
RC_INVALID_PROPERTY_VALUE = 0x201C
RC_SESSION_ALREADY_OPEN = 0x201E

# Events.
EC_OBJECT_ADDED = 0x4002
EC_DEVICE_PROP_CHANGED = 0x4006
EC_CAPTURE_COMPLETE = 0x400D
EC_CARD_DOOR = 0xC001
EC_REQUEST_OBJECT_TRANSFER = 0xC009
EC_SHUTTER_BUTTON = 0xC00B
EC_CAMERA_MODE_CHANGED = 0xC00C
EC_ROTATION = 0xC00D

FORMAT_ASSOCIATION, FORMAT_JPEG = 0x3001, 0x3801
MAX_PACKET = 1 << 20  # a request larger than this is garbage
DATA_BLOCK = 256 * 1024

INT8, UINT8, INT16, UINT16, INT32, UINT32 = 1, 2, 3, 4, 5, 6
AUINT8, STR = 0x4002, 0xFFFF
PACK = {INT8: "<b", UINT8: "<B", INT16: "<h", UINT16: "<H", INT32: "<i", UINT32: "<I"}
FORM_NONE, FORM_RANGE, FORM_ENUM = 0, 1, 2

# Capture transfer mode bits (0xD029).
SAVE_ON_CAMERA = 0x8

CARD_STORAGE = 0x00010001
DCIM_HANDLE, FOLDER_HANDLE = 0x00100001, 0x00100002

# A compact's lens: zoom positions, the digital zoom from position 14, apertures in third stops
# from f/2.8 to f/8 of which the widest ones go as the lens zooms in.
ZOOM_MAX = 19
APERTURES = [0x20, 0x23, 0x25, 0x28, 0x2B, 0x2D, 0x30, 0x33, 0x35, 0x38]
SHUTTER_SPEEDS = [24, 27, 29, 32, 35, 37, 40, 43, 45, 48, 51, 53, 56, 59, 61, 64, 67, 69, 72, 75, 77,
                  80, 83, 85, 88, 91, 93, 96, 99, 101, 104, 107, 109, 112, 115, 117, 120, 123, 125,
                  128, 131, 133, 136, 139, 141, 144, 147]  # 15" to 1/2500
COMPENSATIONS = [8, 11, 13, 16, 19, 21, 24, 27, 29, 32, 35, 37, 40]  # +2 to -2 in thirds
TV_MODES, AV_MODES = (2, 4), (3, 4)
MODE_SETTLE_SECONDS = 0.2  # a mode set from the computer takes effect this much later
SLOW_ANSWER_SECONDS = 1.5  # how late a "slow" operation answers (its work is done at once)


class Prop:
    """A device property: data type, value, form and its values, writability, when listed."""

    def __init__(self, dtype, value, values=None, rng=None, writable=True, shooting=True):
        self.dtype, self.value, self.default = dtype, value, value
        self.values, self.rng = values, rng
        self.writable, self.shooting = writable, shooting


def powershot_properties(model):
    """The properties in DeviceInfo order: the base ones first, then those of remote mode."""
    def base(dtype, value, values=None, writable=False):
        return Prop(dtype, value, values, writable=writable, shooting=False)
    return {
        0xD045: base(UINT16, 4, [1, 2, 3, 4, 5, 6, 7], writable=True),  # event emulate mode
        0xD02E: base(UINT32, 524288),                     # largest block from the camera
        0xD02F: base(UINT32, 262144),                     # largest block to the camera
        0xD002: base(UINT16, 2, [0, 1, 2, 3, 4, 5]),      # battery kind: lithium ion
        0xD003: base(UINT32, 1, [0, 1, 2, 3]),            # battery state: normal
        0xD034: base(UINT32, 0, writable=True),           # clock (seconds since 1970)
        0xD047: base(UINT16, 2),                          # slide show kinds
        0xD046: base(UINT16, 257),                        # DPOF version
        0xD030: base(UINT32, 256),                        # remote API version
        0xD049: base(UINT32, 0x02230000),                 # model id
        0xD032: base(STR, model),                         # model
        0xD033: base(AUINT8, b"", writable=True),         # owner
        0xD031: base(UINT32, 0x01000000),                 # firmware 1.0.0.0
        0xD029: Prop(UINT16, 3, [1, 2, 3]),               # capture transfer mode
        0xD00A: Prop(UINT8, 1, [0, 1, 2, 5, 6]),          # flash: off, auto, on, red-eye
        0xD042: Prop(UINT16, 65535, [], writable=False),  # flash output levels: none
        0xD020: Prop(UINT8, 24, COMPENSATIONS),           # flash compensation
        0xD006: Prop(UINT8, 5, [5, 3, 2]),                # quality: superfine, fine, normal
        0xD007: Prop(UINT8, 1, [], writable=False),       # file format: JPEG
        0xD008: Prop(UINT8, 0, [0, 1, 3, 7, 2]),          # size: large, medium 1-3, small
        0xD00B: Prop(UINT8, 1, [0, 1]),                   # beep
        0xD00E: Prop(UINT8, 0, [], writable=False),       # drive mode: single
        0xD010: Prop(UINT8, 3, [3, 0, 1]),                # metering: evaluative, centre, spot
        0xD011: Prop(UINT8, 1, [1, 3]),                   # AF distance: auto, close-up
        0xD012: Prop(UINT16, 0x3001, [0x3001, 0x3003]),   # focus point: auto, centre
        0xD013: Prop(UINT8, 0, [0, 1, 2, 3, 4, 7, 5, 6]),  # white balance
        0xD01C: Prop(UINT16, 0x48, [0x00, 0x48, 0x50, 0x58, 0x60, 0x68]),  # ISO auto, 100-1600
        0xD01F: Prop(UINT8, 24, COMPENSATIONS),           # exposure compensation
        0xD040: Prop(UINT16, 0, [0, 1, 2, 3, 4, 5]),      # photo effect
        0xD041: Prop(UINT16, 1, [1, 0]),                  # AF assist light
        0xD044: Prop(UINT16, 0, [0, 1]),                  # rotation flag
        0xD00C: Prop(UINT8, 1, [1, 2, 3, 4]),             # shooting mode: P
        0xD01D: Prop(UINT16, 0x28, APERTURES),            # aperture f/4 (lists follow the mode)
        0xD01E: Prop(UINT16, 112, SHUTTER_SPEEDS),        # shutter speed 1/125
        0xD02A: Prop(UINT16, 0, rng=(0, ZOOM_MAX, 1)),    # zoom
        0xD036: Prop(UINT8, 3, [1, 2, 3]),                # camera output: LCD, video, off
        0xD037: Prop(UINT16, 0, writable=False),          # shown aperture
        0xD038: Prop(UINT16, APERTURES[0], writable=False),  # widest aperture now
        0xD039: Prop(UINT16, 4000, writable=False),       # digital zoom magnification
        0xD03B: Prop(UINT16, 0, writable=False),
        0xD03C: Prop(UINT16, APERTURES[-1], writable=False),  # narrowest aperture
        0xD03D: Prop(UINT16, 14, writable=False),         # digital zoom start position
        0xD043: Prop(UINT16, 0, writable=False),          # rotation: 0 none, 1 90, 2 180, 3 270
    }


def nikon_properties(model):
    return {
        0x5001: Prop(UINT8, 80, rng=(0, 100, 1), writable=False, shooting=False),  # battery level
        0x500F: Prop(UINT16, 100, [100, 200, 400, 800, 1600, 3200, 6400], shooting=False),  # ISO
    }


def eos_properties(model):
    return {}  # an EOS reports its settings through its own event stream


# Operations (standard ones first, then the vendor's) and events of each make.
POWERSHOT_OPERATIONS = [
    0x1014, 0x1015, 0x1016, 0x1017, 0x1001, 0x1002, 0x1003, 0x9013, 0x901F, 0x1004, 0x1005, 0x1006,
    0x1007, 0x1008, 0x1009, 0x100A, 0x101B, 0x100C, 0x100D, 0x100B, 0x100F, 0x1012, 0x9001, 0x9021,
    0x901B, 0x901E, 0x9019, 0x9006, 0x901C, 0x9002, 0x902C, 0x902D, 0x902E, 0x9024, 0x9025, 0x900E,
    0x900F, 0x9010, 0x9011, 0x9028, 0x9023, 0x9029, 0x902A, 0x902B, 0x9034, 0x100E, 0x9008, 0x901A,
    0x9009, 0x900B, 0x901D, 0x900D, 0x900C, 0x9014, 0x9015, 0x9018, 0x9012, 0x9003]
POWERSHOT_EVENTS = [0x4001, 0x4002, 0x4003, 0x4004, 0x4005, 0x4006, 0x4007, 0x4008, 0x4009, 0x400A,
                    0x400B, 0x400C, 0x400D, 0x400E, 0xC001, 0xC005, 0xC008, 0xC009, 0xC00A, 0xC00B,
                    0xC00C, 0xC00D, 0xC00E, 0xC00F, 0xC011, 0xC013]
STANDARD_OPERATIONS = [0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008, 0x1009,
                       0x100A, 0x100B, 0x100E, 0x1014, 0x1015, 0x1016, 0x101B]
STANDARD_EVENTS = [0x4002, 0x4004, 0x4005, 0x4006, 0x400A, 0x400C, 0x400D]

MAKES = {
    "powershot": dict(manufacturer="Canon Inc.", vendor=0x0000000B, description="",
                      operations=POWERSHOT_OPERATIONS, events=POWERSHOT_EVENTS,
                      properties=powershot_properties),
    "eos": dict(manufacturer="Canon Inc.", vendor=0x0000000B, description="",
                operations=STANDARD_OPERATIONS + [0x910F, 0x9110, 0x9114, 0x9115, 0x9116, 0x911B,
                                                  0x911C, 0x9128, 0x9129, 0x9151, 0x9152, 0x9153],
                events=STANDARD_EVENTS + [0xC101, 0xC181, 0xC189, 0xC18A],
                properties=eos_properties),
    "nikon": dict(manufacturer="Nikon Corporation", vendor=0x0000000A,
                  description="microsoft.com: 1.0", operations=STANDARD_OPERATIONS +
                  [0x90C0, 0x90C1, 0x90C2, 0x90C3, 0x90C7, 0x90C8, 0x9201, 0x9202, 0x9203],
                  events=STANDARD_EVENTS + [0xC101, 0xC102, 0xC104], properties=nikon_properties),
}
# Vendor operations a foreign camera answers with success and its data (none for most).
FOREIGN_ANSWERS = {0x9114: None, 0x9115: None, 0x9116: struct.pack("<II", 8, 0),  # EOS: no events
                   0x90C8: None, 0x9202: None, 0x90C7: struct.pack("<H", 0)}      # Nikon


def make_of(model):
    lower = model.lower()
    if "nikon" in lower:
        return "nikon"
    if "eos" in lower:
        return "eos"
    return "powershot"


def ptp_string(text):
    if not text:
        return b"\0"
    units = text.encode("utf-16-le") + b"\0\0"
    return struct.pack("<B", len(units) // 2) + units


def read_ptp_string(data, pos):
    """A PTP string at pos: (text, position after it) or None when it runs past the data."""
    if pos >= len(data):
        return None
    count = data[pos]
    end = pos + 1 + 2 * count
    if end > len(data):
        return None
    return data[pos + 1:end].decode("utf-16-le", "replace").rstrip("\0"), end


def ptp_array16(values):
    return struct.pack("<I", len(values)) + b"".join(struct.pack("<H", v) for v in values)


def pack_value(dtype, value):
    if dtype == STR:
        return ptp_string(value)
    if dtype == AUINT8:
        return struct.pack("<I", len(value)) + bytes(value)
    return struct.pack(PACK[dtype], value)


def unpack_value(dtype, data):
    """A value sent by the computer, or None when the data is not exactly one value."""
    try:
        if dtype == STR:
            read = read_ptp_string(data, 0)
            return read[0] if read and read[1] == len(data) else None
        if dtype == AUINT8:
            count = struct.unpack("<I", data[:4])[0]
            return data[4:] if len(data) == 4 + count else None
        if len(data) != struct.calcsize(PACK[dtype]):
            return None
        return struct.unpack(PACK[dtype], data)[0]
    except struct.error:
        return None


def show_value(dtype, value):
    if dtype in (STR, AUINT8):
        return repr(value)
    return "0x%x" % value


def jpeg_size(data):
    """(width, height) from the JPEG's frame header, or None."""
    pos = 2
    while pos + 9 < len(data) and data[pos] == 0xFF:
        marker = data[pos + 1]
        length = data[pos + 2] << 8 | data[pos + 3]
        if 0xC0 <= marker <= 0xC3:
            height, width = struct.unpack(">HH", data[pos + 5:pos + 9])
            return width, height
        pos += 2 + length
    return None


def padded(data, megabytes):
    """The JPEG grown to about `megabytes` MB with APP15 segments after its own APP segments."""
    target = int(megabytes * 1000 * 1000)
    if target <= len(data):
        return data
    pos = 2
    while pos + 4 <= len(data) and data[pos] == 0xFF and (0xE0 <= data[pos + 1] <= 0xEF or data[pos + 1] == 0xFE):
        pos += 2 + (data[pos + 2] << 8 | data[pos + 3])
    whole, rest = divmod(target - len(data), 65537)
    segment = b"\xff\xef\xff\xff" + b"\0" * 65533
    last = b"\xff\xef" + struct.pack(">H", rest - 2) + b"\0" * (rest - 4) if rest >= 4 else b""
    return data[:pos] + segment * whole + last + data[pos:]


def recv_exact(sock, size):
    chunks = []
    while size:
        chunk = sock.recv(min(size, 1 << 20))
        if not chunk:
            raise ConnectionError("closed")
        # The initiator writes a request and its data phase as separate small packets: a
        # delayed acknowledgement would hold each set for tens of milliseconds.
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
        chunks.append(chunk)
        size -= len(chunk)
    return b"".join(chunks)


def recv_packet(sock):
    length, kind = struct.unpack("<II", recv_exact(sock, 8))
    if length < 8 or length > MAX_PACKET:
        raise ConnectionError("bad packet length %d" % length)
    return kind, recv_exact(sock, length - 8)


def packet(kind, payload=b""):
    return struct.pack("<II", 8 + len(payload), kind) + payload


class Obj:
    """An object of the camera: a photo in memory or on the card, or a folder of the card."""

    def __init__(self, handle, name, data, storage=0, parent=0):
        self.handle, self.name, self.data = handle, name, data
        self.storage, self.parent = storage, parent
        self.time = int(time.time())
        self.stamp = time.strftime("%Y%m%dT%H%M%S", time.localtime(self.time))
        self.flags = 0 if data is None else 0x20  # a photo not yet downloaded is "new"
        self.size = jpeg_size(data) if data is not None else None

    @property
    def folder(self):
        return self.data is None


class Camera:
    """The camera's state; one lock guards it."""

    def __init__(self, model, photos, frames, frame_rate, card, photo_mb):
        self.lock = threading.Lock()
        self.model = model
        self.make = MAKES[make_of(model)]
        self.powershot = make_of(model) == "powershot"
        self.photos = photos
        self.frames = frames or photos
        self.frame_interval = 1.0 / frame_rate if frame_rate > 0 else 0.0
        self.next_frame_time = 0.0
        self.next_photo = 0
        self.next_file = 1
        self.next_frame = 0
        self.frames_served = 0
        self.next_handle = 0x1001
        self.photo_mb = photo_mb  # every shot is padded to this size as it is taken
        self.objects = {}
        self.card = card
        if card:
            self.objects[DCIM_HANDLE] = Obj(DCIM_HANDLE, "DCIM", None, CARD_STORAGE, 0)
            self.objects[FOLDER_HANDLE] = Obj(FOLDER_HANDLE, "100CANON", None, CARD_STORAGE, DCIM_HANDLE)
        self.events = []
        self.properties = self.make["properties"](model)
        self.settled_mode = self.mode()  # the mode Tv's and Av's writability follow
        self.clock_offset = 0
        self.session = 0
        self.shooting = False
        self.viewfinder = False
        self.unplugged = False
        self.faults = {}  # opcode -> [kind, remaining or None]
        self.requests = {}  # "9013", "1014/d01c" -> how many were received
        self.refuse_sessions = 0
        self.connections = []

    def say(self, text):
        print(text, flush=True)

    # Properties.

    def mode(self):
        prop = self.properties.get(0xD00C)
        return prop.value if prop else 0

    def listed(self, code):
        prop = self.properties.get(code)
        return prop is not None and (self.shooting or not prop.shooting)

    def writable(self, code):
        if code == 0xD01E:
            return self.settled_mode in TV_MODES
        if code == 0xD01D:
            return self.settled_mode in AV_MODES
        return self.properties[code].writable

    def allowed(self, code):
        """The values on offer now: a list, None (any value) or a range."""
        prop = self.properties[code]
        if code in (0xD01D, 0xD01E) and not self.writable(code):
            return []
        if code == 0xD01D:
            return [a for a in APERTURES if a >= self.widest_aperture()]
        return prop.values

    def widest_aperture(self):
        zoom = self.properties[0xD02A].value if 0xD02A in self.properties else 0
        return APERTURES[zoom * 4 // ZOOM_MAX]

    def value(self, code):
        if code == 0xD034:
            return int(time.time()) + self.clock_offset
        return self.properties[code].value

    def store(self, code, value):
        """Sets a property and whatever follows from it on the camera."""
        if code == 0xD034:
            self.clock_offset = value - int(time.time())
            return
        self.properties[code].value = value
        if code == 0xD02A:
            widest = self.widest_aperture()
            self.properties[0xD038].value = widest
            aperture = self.properties[0xD01D]
            aperture.value = max(aperture.value, widest)

    def describe(self, code):
        prop = self.properties[code]
        out = (struct.pack("<HHB", code, prop.dtype, 1 if self.writable(code) else 0)
               + pack_value(prop.dtype, prop.default) + pack_value(prop.dtype, self.value(code)))
        if prop.rng:
            return out + struct.pack("<B", FORM_RANGE) + b"".join(pack_value(prop.dtype, v) for v in prop.rng)
        allowed = self.allowed(code)
        if allowed is None:
            return out + struct.pack("<B", FORM_NONE)
        return (out + struct.pack("<BH", FORM_ENUM, len(allowed))
                + b"".join(pack_value(prop.dtype, v) for v in allowed))

    def set_from_computer(self, code, data):
        prop = self.properties[code]
        new = unpack_value(prop.dtype, data or b"")
        if new is None:
            return RC_INVALID_PROPERTY_VALUE
        if not self.writable(code):
            return RC_ACCESS_DENIED
        allowed = self.allowed(code)
        if code == 0xD029:
            ok = 1 <= new <= 0xF  # the transfer mode bits, not only the listed values
        elif prop.rng:
            low, high, step = prop.rng
            ok = low <= new <= high and (new - low) % step == 0
        else:
            ok = allowed is None or new in allowed
        if not ok:
            return RC_INVALID_PROPERTY_VALUE
        self.store(code, new)
        self.say("set 0x%04x %s" % (code, show_value(prop.dtype, new)))
        if code == 0xD00C and new != self.settled_mode:
            timer = threading.Timer(MODE_SETTLE_SECONDS, self.settle_mode)
            timer.daemon = True
            timer.start()
        return RC_OK

    def turn_dial(self, code, value):
        """A change made on the camera itself, announced as a real camera announces it."""
        self.store(code, value)
        if code == 0xD00C:
            self.settled_mode = value
        if self.listed(code):
            self.queue(EC_DEVICE_PROP_CHANGED, [code])

    def settle_mode(self):
        """The camera takes on the mode the computer set, and says so (lock not held)."""
        with self.lock:
            if self.settled_mode == self.mode():
                return
            self.settled_mode = self.mode()
            self.queue(EC_CAMERA_MODE_CHANGED)
            for code in (0xD00C, 0xD01E, 0xD01D):
                if self.listed(code):
                    self.queue(EC_DEVICE_PROP_CHANGED, [code])

    # Events and objects.

    def queue(self, code, params=()):
        if self.session:
            self.events.append((code, list(params)))

    def new_photo(self, on_card):
        data = padded(self.photos[self.next_photo % len(self.photos)][1], self.photo_mb)
        self.next_photo += 1
        name = "IMG_%04d.JPG" % self.next_file
        self.next_file += 1
        handle = self.next_handle
        self.next_handle += 1
        if on_card:
            photo = Obj(handle, name, data, CARD_STORAGE, FOLDER_HANDLE)
        else:
            photo = Obj(handle, name, data)
        self.objects[handle] = photo
        self.say("capture 0x%x %s" % (handle, name))
        if on_card:
            self.say("kept 0x%x /DCIM/100CANON/%s" % (handle, name))
        return handle

    def capture(self):
        """InitiateCaptureInMemory: the shot goes where the capture transfer mode says."""
        if not self.shooting:
            return RC_DEVICE_BUSY
        on_card = bool(self.properties[0xD029].value & SAVE_ON_CAMERA)
        if on_card and not self.card:
            return RC_STORE_NOT_AVAILABLE
        handle = self.new_photo(on_card)
        self.queue(EC_OBJECT_ADDED if on_card else EC_REQUEST_OBJECT_TRANSFER, [handle])
        self.queue(EC_CAPTURE_COMPLETE)
        return RC_OK

    def card_objects(self):
        return [o for o in self.objects.values() if o.storage == CARD_STORAGE]

    def device_info(self):
        codes = [c for c in self.properties if self.listed(c)]
        formats = [FORMAT_ASSOCIATION, FORMAT_JPEG]
        return (struct.pack("<HIH", 100, self.make["vendor"], 100) + ptp_string(self.make["description"])
                + struct.pack("<H", 0)
                + ptp_array16(self.make["operations"]) + ptp_array16(self.make["events"]) + ptp_array16(codes)
                + ptp_array16([FORMAT_JPEG]) + ptp_array16(formats)
                + ptp_string(self.make["manufacturer"]) + ptp_string(self.model) + ptp_string("1-1.0.0.0")
                + ptp_string("0123456789"))

    def storage_info(self):
        used = sum(len(o.data) for o in self.card_objects() if not o.folder)
        capacity = 2 * 1024 * 1024 * 1024
        return (struct.pack("<HHHQQI", 4, 3, 0, capacity, capacity - used, 0xFFFFFFFF)
                + ptp_string("") + ptp_string(""))

    def object_info(self, obj):
        if obj.folder:
            sizes = struct.pack("<IHHIHIIIIIIIHII", obj.storage, FORMAT_ASSOCIATION, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                obj.parent, 1, 0, 0)
        else:
            width, height = obj.size or (640, 480)
            sizes = struct.pack("<IHHIHIIIIIIIHII", obj.storage, FORMAT_JPEG, 0, len(obj.data), 0, 0, 0, 0,
                                width, height, 24, obj.parent, 0, 0, 0)
        return sizes + ptp_string(obj.name) + ptp_string(obj.stamp) + ptp_string(obj.stamp) + ptp_string("")

    def folder_entry(self, obj):
        """The Canon folder entry of an object (GetObjectInfoEx)."""
        name = obj.name.encode("ascii", "replace")[:12]
        return (struct.pack("<IHBII", obj.handle, FORMAT_ASSOCIATION if obj.folder else FORMAT_JPEG, obj.flags,
                            0 if obj.folder else len(obj.data), obj.time)
                + name + b"\0" * (13 - len(name)))

    def object_handles(self, params):
        storage = params[0] if params else 0xFFFFFFFF
        kind = params[1] if len(params) > 1 else 0
        parent = params[2] if len(params) > 2 else 0
        if storage == 0:
            return RC_OK, []  # photos in the camera's memory are on no storage
        if storage not in (0xFFFFFFFF, CARD_STORAGE) or (storage == CARD_STORAGE and not self.card):
            return RC_INVALID_STORAGE_ID, None
        if parent not in (0, 0xFFFFFFFF):
            folder = self.objects.get(parent)
            if not folder or folder.storage != CARD_STORAGE:
                return RC_INVALID_OBJECT_HANDLE, None
            if not folder.folder:
                return RC_INVALID_PARENT_OBJECT, None
        found = []
        for obj in sorted(self.card_objects(), key=lambda o: o.handle):
            if kind and kind != (FORMAT_ASSOCIATION if obj.folder else FORMAT_JPEG):
                continue
            if parent == 0xFFFFFFFF and obj.parent != 0:
                continue
            if parent not in (0, 0xFFFFFFFF) and obj.parent != parent:
                continue
            found.append(obj.handle)
        return RC_OK, found

    def frame(self):
        """The next viewfinder frame, at the camera's own rate."""
        now = time.monotonic()
        wait = self.next_frame_time - now
        self.next_frame_time = max(now, self.next_frame_time) + self.frame_interval
        data = self.frames[self.next_frame % len(self.frames)][1]
        self.next_frame += 1
        self.frames_served += 1
        return max(wait, 0.0), data

    def count_request(self, code, params):
        keys = ["%04x" % code]
        if code in (0x1014, 0x1015, 0x1016) and params:
            keys.append("%04x/%04x" % (code, params[0]))
        for key in keys:
            self.requests[key] = self.requests.get(key, 0) + 1

    def fault_for(self, opcode):
        entry = self.faults.get(opcode)
        if not entry:
            return None
        kind, remaining = entry
        if remaining is not None:
            remaining -= 1
            if remaining <= 0:
                del self.faults[opcode]
            else:
                entry[1] = remaining
        return kind

    # Operations.

    def operate(self, code, params, data_out):
        """Answers one operation: (response code, data to send or None, response params)."""
        if code == 0x1001:
            return RC_OK, self.device_info(), []
        if code == 0x1002:
            if self.session:
                return RC_SESSION_ALREADY_OPEN, None, []
            self.session = params[0] if params else 1
            self.say("session open")
            return RC_OK, None, []
        if not self.session:
            return RC_SESSION_NOT_OPEN, None, []
        if code == 0x1003:
            self.end_session()
            return RC_OK, None, []
        if code not in self.make["operations"]:
            return RC_OPERATION_NOT_SUPPORTED, None, []
        if code == 0x1004:
            storages = [CARD_STORAGE] if self.card else []
            return RC_OK, struct.pack("<I%dI" % len(storages), len(storages), *storages), []
        if code == 0x1005:
            if not self.card or not params or params[0] != CARD_STORAGE:
                return RC_INVALID_STORAGE_ID, None, []
            return RC_OK, self.storage_info(), []
        if code in (0x1006, 0x1007):
            result, handles = self.object_handles(params)
            if result != RC_OK:
                return result, None, []
            if code == 0x1006:
                return RC_OK, None, [len(handles)]
            return RC_OK, struct.pack("<I%dI" % len(handles), len(handles), *handles), []
        if code in (0x1008, 0x1009, 0x100B, 0x101B):
            return self.object_operation(code, params)
        if code in (0x1014, 0x1015, 0x1016):
            prop = params[0] if params else 0
            if not self.listed(prop):
                return RC_PROPERTY_NOT_SUPPORTED, None, []
            if code == 0x1014:
                return RC_OK, self.describe(prop), []
            if code == 0x1015:
                return RC_OK, pack_value(self.properties[prop].dtype, self.value(prop)), []
            return self.set_from_computer(prop, data_out), None, []
        if not self.powershot:
            if code in FOREIGN_ANSWERS:
                return RC_OK, FOREIGN_ANSWERS[code], []
            return RC_OPERATION_NOT_SUPPORTED, None, []
        return self.powershot_operation(code, params)

    def object_operation(self, code, params):
        obj = self.objects.get(params[0] if params else 0)
        if not obj:
            return RC_INVALID_OBJECT_HANDLE, None, []
        if code == 0x1008:
            return RC_OK, self.object_info(obj), []
        if code == 0x100B:
            if obj.folder:
                return RC_ACCESS_DENIED, None, []
            del self.objects[obj.handle]
            self.say("deleted 0x%x" % obj.handle)
            return RC_OK, None, []
        if obj.folder:
            return RC_INVALID_OBJECT_HANDLE, None, []
        if code == 0x1009:
            self.say("fetched 0x%x" % obj.handle)
            return RC_OK, obj.data, []
        offset = params[1] if len(params) > 1 else 0
        count = params[2] if len(params) > 2 else 0
        if offset > len(obj.data):
            return RC_PARAMETER_NOT_SUPPORTED, None, []
        piece = obj.data[offset:offset + count]
        if offset + len(piece) == len(obj.data):
            self.say("fetched 0x%x" % obj.handle)
        return RC_OK, piece, [len(piece)]

    def powershot_operation(self, code, params):
        if code == 0x9008:
            if not self.shooting:
                self.shooting = True
                self.queue(EC_CAMERA_MODE_CHANGED)
                self.say("release control on")
            return RC_OK, None, []
        if code == 0x9009:
            self.leave_remote_mode()
            return RC_OK, None, []
        if code == 0x9013:
            if not self.events:
                return RC_OK, b"", []
            event, event_params = self.events.pop(0)
            body = struct.pack("<HI", event, 0) + b"".join(struct.pack("<I", p) for p in event_params)
            return RC_OK, struct.pack("<IH", 6 + len(body), 4) + body, []
        if code == 0x901A:
            return self.capture(), None, []
        if code in (0x900B, 0x900C):
            if not self.shooting:
                return RC_DEVICE_BUSY, None, []
            self.viewfinder = code == 0x900B
            self.say("viewfinder " + ("on" if self.viewfinder else "off"))
            return RC_OK, None, []
        if code == 0x901D:
            if not self.viewfinder:
                return RC_DEVICE_BUSY, None, []
            return "frame", None, []
        if code == 0x9021:
            obj = self.objects.get(params[3] if len(params) > 3 else 0)
            if not obj:
                return RC_INVALID_OBJECT_HANDLE, None, []
            return RC_OK, self.folder_entry(obj), [1]
        if code == 0x9002:
            obj = self.objects.get(params[0] if params else 0)
            if not obj or len(params) < 2:
                return RC_INVALID_OBJECT_HANDLE, None, []
            obj.flags = params[1] & 0xFF
            return RC_OK, None, []
        if code in (0x9003, 0x900D, 0x9014, 0x9015):
            return RC_OK, None, []
        return RC_OPERATION_NOT_SUPPORTED, None, []

    def leave_remote_mode(self):
        if self.shooting:
            self.say("release control off")
        self.shooting = False
        self.viewfinder = False
        # Photos waiting in the camera's memory go with remote mode; the card keeps its own.
        for handle in [h for h, o in self.objects.items() if o.storage != CARD_STORAGE]:
            del self.objects[handle]

    def end_session(self):
        if self.session:
            self.say("session closed")
        self.leave_remote_mode()
        self.session = 0
        self.events = []

    # The camera's own controls.

    def press(self):
        with self.lock:
            self.say("button pressed")
            if self.shooting:
                self.queue(EC_SHUTTER_BUTTON)
            elif self.card and self.powershot:
                self.queue(EC_OBJECT_ADDED, [self.new_photo(True)])

    def set_unplugged(self, unplugged):
        with self.lock:
            self.unplugged = unplugged
            connections, self.connections = (list(self.connections), []) if unplugged else ([], self.connections)
            if unplugged:
                self.end_session()
        for sock in connections:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()
        self.say("unplugged" if unplugged else "plugged")


class Connection(threading.Thread):
    """One TCP connection: the command line of a session or its event line."""

    def __init__(self, camera, sock, server):
        super().__init__(daemon=True)
        self.camera, self.sock, self.server = camera, sock, server

    def run(self):
        try:
            self.serve()
        except (ConnectionError, OSError, struct.error):
            pass
        finally:
            with self.camera.lock:
                if self.server.command is self.sock:
                    self.server.command = None
                    self.camera.end_session()
                if self.sock in self.camera.connections:
                    self.camera.connections.remove(self.sock)
            try:
                self.sock.close()
            except OSError:
                pass

    def serve(self):
        kind, payload = recv_packet(self.sock)
        if kind == INIT_EVENT_REQUEST:
            self.sock.sendall(packet(INIT_EVENT_ACK))
            while self.sock.recv(4096):
                pass
            return
        if kind != INIT_COMMAND_REQUEST or len(payload) < 20:
            return
        with self.camera.lock:
            busy = self.server.command is not None or self.camera.refuse_sessions > 0
            if self.server.command is None and self.camera.refuse_sessions > 0:
                self.camera.refuse_sessions -= 1
            if not busy:
                self.server.command = self.sock
        if busy:
            self.camera.say("refused busy")
            self.sock.sendall(packet(INIT_FAIL, struct.pack("<I", INIT_FAIL_BUSY)))
            return
        name = "camera".encode("utf-16-le") + b"\0\0"
        self.sock.sendall(packet(INIT_COMMAND_ACK, struct.pack("<I", 1) + bytes(range(16)) + name
                                 + struct.pack("<HH", 0, 1)))
        while True:
            kind, payload = recv_packet(self.sock)
            if kind != OPERATION_REQUEST or len(payload) < 10:
                continue
            phase, code, transaction = struct.unpack("<IHI", payload[:10])
            count = (len(payload) - 10) // 4
            params = list(struct.unpack("<%dI" % count, payload[10:10 + 4 * count]))
            data_out = self.receive_data() if phase == 2 else None
            self.answer(code, transaction, params, data_out)

    def receive_data(self):
        kind, payload = recv_packet(self.sock)
        if kind != START_DATA or len(payload) < 12:
            raise ConnectionError("no data phase")
        total = struct.unpack("<Q", payload[4:12])[0]
        if total > MAX_PACKET:
            raise ConnectionError("data phase too large")
        data = b""
        while len(data) < total:
            kind, payload = recv_packet(self.sock)
            if kind not in (DATA, END_DATA) or len(payload) < 4:
                raise ConnectionError("bad data packet")
            data += payload[4:]
            if kind == END_DATA:
                break
        return data

    def answer(self, code, transaction, params, data_out):
        camera = self.camera
        with camera.lock:
            camera.count_request(code, params)
            fault = camera.fault_for(code)
            if fault == "refuse":
                result, data, rparams = RC_DEVICE_BUSY, None, []
            else:
                result, data, rparams = camera.operate(code, params, data_out)
            wait = 0.0
            if result == "frame":
                wait, data = camera.frame()
                result, rparams = RC_OK, [len(data)]
        if wait:
            time.sleep(wait)
        elif fault == "slow":
            time.sleep(SLOW_ANSWER_SECONDS)
        elif code == 0x9013 and data == b"":
            # An empty poll takes a real camera about a millisecond; answering at once would let
            # a polling initiator hold the camera's lock against its own controls.
            time.sleep(0.001)
        if fault == "stall":
            while self.sock.recv(4096):
                pass
            raise ConnectionError("stalled")
        if fault == "garbage":
            # A well-framed packet of no known type: the initiator must refuse it, not trust it.
            self.sock.sendall(struct.pack("<II", 64, 0x7777) + bytes(random.getrandbits(8) for _ in range(56)))
            return
        if fault == "drop":
            raise ConnectionError("dropped")
        tid = struct.pack("<I", transaction)
        if fault == "unplug":
            # The cable pulled during the operation: half of its data, then nothing answers.
            if data:
                self.sock.sendall(packet(START_DATA, tid + struct.pack("<Q", len(data))))
                self.sock.sendall(packet(DATA, tid + data[:max(len(data) // 2, 1)]))
            camera.set_unplugged(True)
            raise ConnectionError("unplugged")
        if fault in ("truncate", "huge"):
            data = data or b"\0" * 64
            total = 0xFFFFFFF0 if fault == "huge" else len(data)
            self.sock.sendall(packet(START_DATA, tid + struct.pack("<Q", total)))
            self.sock.sendall(packet(DATA, tid + data[:max(len(data) // 2, 1)]))
            raise ConnectionError("truncated")
        if data is not None:
            # An empty data phase too is a start and an end packet.
            self.sock.sendall(packet(START_DATA, tid + struct.pack("<Q", len(data))))
            offset = 0
            while len(data) - offset > DATA_BLOCK:
                self.sock.sendall(packet(DATA, tid + data[offset:offset + DATA_BLOCK]))
                offset += DATA_BLOCK
            self.sock.sendall(packet(END_DATA, tid + data[offset:]))
        body = struct.pack("<HI", result, transaction) + b"".join(struct.pack("<I", p) for p in rparams)
        self.sock.sendall(packet(OPERATION_RESPONSE, body))


class Server:
    def __init__(self, camera, port):
        self.camera = camera
        self.command = None
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]

    def serve_forever(self):
        while True:
            sock, _ = self.listener.accept()
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.camera.lock:
                refused = self.camera.unplugged
                if not refused:
                    self.camera.connections.append(sock)
            if refused:
                sock.close()
                continue
            Connection(self.camera, sock, self).start()


ROTATIONS = {0: 0, 90: 1, 180: 2, 270: 3}


def control(camera, line, reply):
    words = line.split()
    if not words:
        return True
    verb = words[0]
    try:
        if verb == "press":
            camera.press()
        elif verb == "mode":
            mode = int(words[1])
            with camera.lock:
                if mode not in camera.properties[0xD00C].values:
                    raise ValueError(mode)
                camera.turn_dial(0xD00C, mode)
                camera.say("mode %d" % mode)
        elif verb == "dial":
            code, value = int(words[1], 16), int(words[2], 0)
            with camera.lock:
                prop = camera.properties[code]
                if prop.dtype not in PACK:
                    raise ValueError(code)
                struct.pack(PACK[prop.dtype], value)  # fits the type
                camera.turn_dial(code, value)
                camera.say("dial 0x%04x 0x%x" % (code, value))
        elif verb == "event":
            code = int(words[1], 16)
            params = [int(w, 16) for w in words[2:5]]
            with camera.lock:
                if not camera.session:
                    reply("no session")
                    return True
                camera.queue(code, params)
                camera.say("event 0x%04x" % code)
        elif verb == "rotate":
            angle = ROTATIONS[int(words[1])]
            with camera.lock:
                camera.store(0xD043, angle)
                camera.queue(EC_ROTATION, [angle])
                camera.say("rotate %s" % words[1])
        elif verb == "door":
            if words[1] not in ("open", "close"):
                raise ValueError(words[1])
            with camera.lock:
                if words[1] == "open":
                    camera.queue(EC_CARD_DOOR)
                camera.say("door " + ("open" if words[1] == "open" else "closed"))
        elif verb == "photo-mb":
            megabytes = float(words[1])
            if megabytes < 0 or megabytes > 1000:
                raise ValueError(megabytes)
            with camera.lock:
                camera.photo_mb = megabytes
        elif verb == "card":
            with camera.lock:
                paths = ["/DCIM/100CANON/" + o.name for o in sorted(camera.card_objects(), key=lambda o: o.handle)
                         if not o.folder]
            reply(" ".join(["card", str(len(paths))] + paths))
            return True
        elif verb == "refuse-sessions":
            count = int(words[1])
            if count < 0:
                raise ValueError(count)
            with camera.lock:
                camera.refuse_sessions = count
        elif verb == "unplug":
            camera.set_unplugged(True)
        elif verb == "plug":
            camera.set_unplugged(False)
        elif verb == "fault":
            if words[1] not in ("refuse", "stall", "garbage", "truncate", "huge", "drop", "unplug", "slow"):
                raise ValueError(words[1])
            with camera.lock:
                camera.faults[int(words[2], 16)] = [words[1], int(words[3]) if len(words) > 3 else None]
        elif verb == "clear":
            with camera.lock:
                camera.faults.clear()
        elif verb == "get":
            code = int(words[1], 16)
            with camera.lock:
                value = show_value(camera.properties[code].dtype, camera.value(code))
            reply("value 0x%04x %s" % (code, value))
            return True
        elif verb == "frames":
            with camera.lock:
                served = camera.frames_served
            reply("frames %d" % served)
            return True
        elif verb == "requests":
            with camera.lock:
                counts = dict(camera.requests)
            total = sum(n for key, n in counts.items() if "/" not in key)
            reply(" ".join(["requests", str(total)] + ["%s=%d" % item for item in sorted(counts.items())]))
            return True
        elif verb == "quit":
            os._exit(0)
        else:
            reply("unknown command")
            return True
    except (IndexError, ValueError, KeyError, struct.error):
        reply("bad command")
        return True
    reply("ok")
    return True


def serve_control(camera, listener):
    while True:
        sock, _ = listener.accept()
        threading.Thread(target=control_connection, args=(camera, sock), daemon=True).start()


def control_connection(camera, sock):
    with sock, sock.makefile("rw", encoding="ascii", newline="\n") as stream:
        def reply(text):
            stream.write(text + "\n")
            stream.flush()
        for line in stream:
            control(camera, line, reply)


def read_jpegs(folder):
    if not folder or not os.path.isdir(folder):
        return []
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith((".jpg", ".jpeg")))
    out = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            out.append((name, f.read()))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=15740, help="PTP/IP port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--photos", required=True, help="folder of JPEGs the camera shoots")
    parser.add_argument("--frames", help="folder of JPEG viewfinder frames (default: the photos)")
    parser.add_argument("--frame-rate", type=float, default=30.0, help="viewfinder frames a second")
    parser.add_argument("--model", default="Canon PowerShot Test Camera",
                        help='the model; with "Nikon" or "EOS" in it the camera is of that kind')
    parser.add_argument("--card", action="store_true", help="the camera has a memory card")
    parser.add_argument("--photo-mb", type=float, default=0, help="pad every photo to about this many MB")
    parser.add_argument("--control-port", type=int, default=-1, help="line control on 127.0.0.1 (0: any free one)")
    args = parser.parse_args()

    photos = read_jpegs(args.photos)
    if not photos:
        sys.exit("no JPEG photos in %s" % args.photos)
    camera = Camera(args.model, photos, read_jpegs(args.frames), args.frame_rate, args.card, args.photo_mb)
    server = Server(camera, args.port)
    control_port = 0
    if args.control_port >= 0:
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", args.control_port))
        listener.listen(4)
        control_port = listener.getsockname()[1]
        threading.Thread(target=serve_control, args=(camera, listener), daemon=True).start()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    camera.say("listening %d %d" % (server.port, control_port))
    try:
        for line in sys.stdin:
            control(camera, line, camera.say)
        # Standard input closed: keep serving until stopped.
        threading.Event().wait()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

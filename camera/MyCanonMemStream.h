// The memory stream both SDKs deliver a released image into: one buffer reused for every
// download, grown (up to a limit) when a photo does not fit. CDSDK gets it as a stream medium (context plus six callbacks); the PRSDK download
// progress writes through the same callbacks.
#pragma once

#include "platform/canon/cdsdk.h"
#include "platform/win32/windef.h"

class MyCanonMemStream {
 public:
  /// Allocates the capacity now; a failed allocation leaves a stream of capacity 0. Writes past
  /// the capacity grow the buffer up to `limit` (no growth when the limit is below the capacity).
  explicit MyCanonMemStream(LONG capacity, LONG limit = 0);
  virtual ~MyCanonMemStream();
  MyCanonMemStream(const MyCanonMemStream&) = delete;
  MyCanonMemStream& operator=(const MyCanonMemStream&) = delete;

  /// The record handed to the SDK; its context is this stream.
  cdStream* GetStream() { return &m_stream; }
  /// The downloaded bytes: GetSize() of them, owned by the stream.
  const BYTE* GetData() const { return m_data; }
  LONG GetSize() const { return m_size; }
  LONG GetCapacity() const { return m_capacity; }
  LONG GetLimit() const { return m_limit; }
  /// Makes room for `size` bytes ahead of a download of known size; false (and the download
  /// marked overflowed) when that is past the limit or the memory is not there.
  bool Reserve(LONG size);
  LONG GetPosition() const { return m_position; }
  /// True when a write since the last open for writing was refused for want of room: the
  /// download is incomplete and must not be saved.
  bool IsOverflowed() const { return m_overflowed; }

  static void Open(cdContext context, cdUInt16 mode, cdError* error);
  static void Close(cdContext context, cdError* error);
  static void Read(cdContext context, void* buffer, cdUInt32* count, cdError* error);
  static void Write(cdContext context, const void* buffer, cdUInt32 count, cdError* error);
  static void Seek(cdContext context, cdUInt16 origin, cdInt32 offset, cdError* error);
  static cdInt32 Tell(cdContext context, cdError* error);

 private:
  /// Grows the buffer to hold at least `size` bytes, keeping what it holds.
  bool Grow(LONGLONG size);

  cdStream m_stream;
  BYTE* m_data;
  LONG m_capacity;
  LONG m_limit;
  LONG m_position;
  LONG m_size;
  bool m_overflowed;
};

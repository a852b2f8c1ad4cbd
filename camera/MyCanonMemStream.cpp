/*
 * Backs an in-memory stream whose six static callbacks the SDK calls with the context that the
 * constructor stores in the stream record; each callback casts that context back to the object.
 * Write grows the buffer by doubling, up to the limit, and marks the stream overflowed when it
 * cannot grow. Read, Seek and Tell work on the shared position and the written size. Open rewinds,
 * and an open for writing also resets the size and the overflow flag, so one buffer serves
 * download after download.
 */
#include "camera/MyCanonMemStream.h"

#include <cstring>
#include <new>

namespace {

// The context is the object's own this pointer, put into m_stream by the constructor, so only
// contexts taken from GetStream() cast back correctly.
MyCanonMemStream* StreamOf(cdContext context) { return reinterpret_cast<MyCanonMemStream*>(context); }

// A null error pointer is allowed; the result is then dropped.
void SetError(cdError* error, cdError value) {
  if (error) *error = value;
}

}  // namespace

// A limit below the requested capacity is raised to it, so the default limit 0 means no growth:
// capacity 1000 and limit 0 give limit 1000. A failed allocation sets capacity to 0 but leaves the
// limit as computed.
MyCanonMemStream::MyCanonMemStream(LONG capacity, LONG limit)
    : m_stream{reinterpret_cast<cdContext>(this), &Open, &Close, &Read, &Write, &Seek, &Tell},
      m_data(capacity > 0 ? new (std::nothrow) BYTE[capacity] : nullptr),
      m_capacity(m_data ? capacity : 0),
      m_limit(limit > capacity ? limit : capacity),
      m_position(0),
      m_size(0),
      m_overflowed(false) {}

MyCanonMemStream::~MyCanonMemStream() { delete[] m_data; }

// Starts from the current capacity, or from size itself when there is none, and doubles until size
// fits, then clamps to the limit, which still holds size. Example: capacity 1000, limit 5000, size
// 2500 goes to 2000 and then 4000. Only the m_size bytes written so far are copied across.
bool MyCanonMemStream::Grow(LONGLONG size) {
  if (size <= m_capacity) return true;
  if (size > m_limit) return false;
  // Doubling keeps the copies few while a download of unknown size arrives block by block.
  LONGLONG capacity = m_capacity > 0 ? m_capacity : size;
  while (capacity < size) capacity *= 2;
  if (capacity > m_limit) capacity = m_limit;
  BYTE* data = new (std::nothrow) BYTE[static_cast<size_t>(capacity)];
  // On allocation failure the old buffer and its contents stay as they were.
  if (!data) return false;
  if (m_size > 0) std::memcpy(data, m_data, static_cast<size_t>(m_size));
  delete[] m_data;
  m_data = data;
  m_capacity = static_cast<LONG>(capacity);
  return true;
}

// A negative size is refused like one past the limit, and both mark the stream overflowed.
bool MyCanonMemStream::Reserve(LONG size) {
  if (size >= 0 && Grow(size)) return true;
  m_overflowed = true;
  return false;
}

// Every open rewinds, but only an open for writing forgets the last download, so a later open for
// reading sees what was written.
void MyCanonMemStream::Open(cdContext context, cdUInt16 mode, cdError* error) {
  MyCanonMemStream* s = StreamOf(context);
  s->m_position = 0;
  if (mode == cdSTREAM_OPEN_WRITE) {
    s->m_size = 0;
    s->m_overflowed = false;
  }
  SetError(error, 0);
}

void MyCanonMemStream::Close(cdContext, cdError* error) { SetError(error, 0); }

void MyCanonMemStream::Read(cdContext context, void* buffer, cdUInt32* count, cdError* error) {
  MyCanonMemStream* s = StreamOf(context);
  // Without a count there is nothing to report back, so only an error is set.
  if (!count) return SetError(error, 1);
  // Only the bytes written so far can be read, never the rest of the buffer.
  LONGLONG available = static_cast<LONGLONG>(s->m_size) - s->m_position;
  if (available <= 0) {
    *count = 0;
    return SetError(error, 1);
  }
  // Copies the smaller of the request and what is left: with 300 bytes left and 4096 asked, 300
  // are copied and count becomes 300.
  LONGLONG n = *count < available ? static_cast<LONGLONG>(*count) : available;
  if (n > 0) std::memcpy(buffer, s->m_data + s->m_position, static_cast<size_t>(n));
  *count = static_cast<cdUInt32>(n);
  s->m_position += static_cast<LONG>(n);
  SetError(error, 0);
}

void MyCanonMemStream::Write(cdContext context, const void* buffer, cdUInt32 count, cdError* error) {
  MyCanonMemStream* s = StreamOf(context);
  // The sum is taken in 64 bits so a large count cannot wrap past the limit check.
  if (!s->Grow(static_cast<LONGLONG>(s->m_position) + count)) {
    // Refused, and remembered: a truncated photo must be reported, not saved.
    s->m_overflowed = true;
    return SetError(error, 1);
  }
  if (count > 0) std::memcpy(s->m_data + s->m_position, buffer, count);
  s->m_position += static_cast<LONG>(count);
  // The size is a high-water mark: rewriting earlier bytes after a seek back does not shrink it.
  if (s->m_position > s->m_size) s->m_size = s->m_position;
  SetError(error, 0);
}

void MyCanonMemStream::Seek(cdContext context, cdUInt16 origin, cdInt32 offset, cdError* error) {
  MyCanonMemStream* s = StreamOf(context);
  // Cleared first, so the early returns for the same position and for an unknown origin report
  // success.
  SetError(error, 0);
  LONGLONG target;
  switch (origin) {
    case cdSTREAM_SEEK_SET:
      // The current position is always a valid target, also at the end of the data: blocks
      // arrive one after another at the offset where the last one ended.
      if (offset == s->m_position) return;
      target = offset;
      break;
    case cdSTREAM_SEEK_CUR:
      target = static_cast<LONGLONG>(s->m_position) + offset;
      break;
    case cdSTREAM_SEEK_END:
      // Counts back from the end: size 500 and offset 100 move to 400; offset 0 reaches the end.
      if (offset < 0 || offset > s->m_size) return SetError(error, 1);
      s->m_position = s->m_size - offset;
      return;
    default:
      return;
  }
  // Outside SET to the current position and END, only positions inside the written bytes are
  // accepted; the end itself is refused here.
  if (target < 0 || target >= s->m_size) return SetError(error, 1);
  s->m_position = static_cast<LONG>(target);
}

cdInt32 MyCanonMemStream::Tell(cdContext context, cdError* error) {
  SetError(error, 0);
  return StreamOf(context)->m_position;
}

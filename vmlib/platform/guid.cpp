// GUIDs from the kernel's random source.
#include "platform/guid.h"

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "vmlib/frame.h"

namespace vm {

namespace {

// The kernel's random bytes are fetched a block at a time and handed out 16
// at a time. Every GUID is still 122 bits straight from the kernel's
// cryptographic generator, so GUIDs are as unpredictable, and as unlikely to
// repeat across runs, processes and machines, as with a system call per
// GUID, which made the largest cost of writing a hundred thousand objects
// with new GUIDs. The block belongs to its thread (no lock), and a child of
// fork drops the block it inherited, so parent and child never hand out the
// same GUIDs.
struct GuidBlock {
  uint8_t bytes[4096];
  size_t used = sizeof bytes;
};
thread_local GuidBlock t_block;

void DropBlockInChild() { t_block.used = sizeof t_block.bytes; }

void Refill(GuidBlock& block) {
  static const int registered = pthread_atfork(nullptr, nullptr, DropBlockInChild);
  if (registered != 0) throw CException("CoCreateGuid failed");
  size_t got = 0;
  while (got < sizeof block.bytes) {
    const ssize_t n = getrandom(block.bytes + got, sizeof block.bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CException("CoCreateGuid failed");
    }
    got += static_cast<size_t>(n);
  }
  block.used = 0;
}

void RandomGuid(GUID* out) {
  GuidBlock& block = t_block;
  if (sizeof block.bytes - block.used < 16) Refill(block);
  uint8_t* bytes = block.bytes + block.used;
  block.used += 16;
  // Version 4 (random) in the top nibble of Data3, variant 10xx in Data4[0].
  bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::memcpy(out, bytes, 16);
}

GuidSource g_source = RandomGuid;

}  // namespace

void NewGuid(GUID* out) { g_source(out); }

GuidSource SetGuidSource(GuidSource source) {
  const GuidSource previous = g_source;
  g_source = source != nullptr ? source : RandomGuid;
  return previous;
}

}  // namespace vm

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
// same GUIDs; where that cannot be arranged, every GUID is fetched alone.
struct GuidBlock {
  uint8_t bytes[4096];
  size_t used = sizeof bytes;
};
thread_local GuidBlock t_block;

void DropBlockInChild() { t_block.used = sizeof t_block.bytes; }

void FillRandom(uint8_t* bytes, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(bytes + got, count - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CException("CoCreateGuid failed");
    }
    got += static_cast<size_t>(n);
  }
}

void RandomGuid(GUID* out) {
  static const bool blocks = pthread_atfork(nullptr, nullptr, DropBlockInChild) == 0;
  uint8_t single[16];
  uint8_t* bytes = single;
  if (blocks) {
    GuidBlock& block = t_block;
    if (sizeof block.bytes - block.used < sizeof single) {
      FillRandom(block.bytes, sizeof block.bytes);
      block.used = 0;
    }
    bytes = block.bytes + block.used;
    block.used += sizeof single;
  } else {
    FillRandom(single, sizeof single);
  }
  // Version 4 (random) in the top nibble of Data3, variant 10xx in Data4[0].
  bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::memcpy(out, bytes, sizeof single);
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

// GUIDs: random bits seeded from the kernel's random source.
#include "platform/guid.h"

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "vmlib/frame.h"

namespace vm {

namespace {

void FillRandom(void* bytes, size_t count) {
  auto* at = static_cast<uint8_t*>(bytes);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(at + got, count - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CException("CoCreateGuid failed");
    }
    got += static_cast<size_t>(n);
  }
}

// New GUIDs come from a generator per thread (xoshiro256**), seeded once
// with 256 bits of the kernel's randomness; a system call per GUID made the
// largest cost of writing a hundred thousand objects with new GUIDs. That is
// sound because GUIDs must be unique, not secret: runs, processes and
// threads start at independent random points of one sequence 2^256 - 1 long,
// so two of them draw the same stretch with a chance far below 2^-200; within
// a sequence no state repeats, and its outputs pass the statistical tests of
// random bits, so two GUIDs agree no more often than two drawn from the
// kernel would. A child of fork seeds afresh, so parent and child never hand
// out the same GUIDs; where that cannot be arranged, every GUID comes from
// the kernel alone.
struct GuidGenerator {
  uint64_t state[4];
  bool seeded = false;
};
thread_local GuidGenerator t_generator;

void SeedAfreshInChild() { t_generator.seeded = false; }

// Out of line, so that drawing a GUID reaches the thread's generator once.
[[gnu::noinline]] void Seed(GuidGenerator& g) {
  // An all-zero state would stay zero.
  while (!g.seeded) {
    FillRandom(g.state, sizeof g.state);
    g.seeded = (g.state[0] | g.state[1] | g.state[2] | g.state[3]) != 0;
  }
}

uint64_t Rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

uint64_t Next(GuidGenerator& g) {
  uint64_t* s = g.state;
  const uint64_t result = Rotate(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotate(s[3], 45);
  return result;
}

// Version 4 (random) in the top nibble of Data3, variant 10xx in Data4[0].
void MarkVersion4(GUID* g) {
  g->Data3 = static_cast<uint16_t>((g->Data3 & 0x0FFF) | 0x4000);
  g->Data4[0] = static_cast<uint8_t>((g->Data4[0] & 0x3F) | 0x80);
}

void RandomGuid(GUID* out) {
  static const bool generators = pthread_atfork(nullptr, nullptr, SeedAfreshInChild) == 0;
  if (!generators) {
    FillRandom(out, sizeof *out);
    return MarkVersion4(out);
  }
  GuidGenerator& g = t_generator;
  if (!g.seeded) Seed(g);
  // Built in registers and stored whole.
  const uint64_t low = Next(g), high = Next(g);
  GUID id;
  id.Data1 = static_cast<uint32_t>(low);
  id.Data2 = static_cast<uint16_t>(low >> 32);
  id.Data3 = static_cast<uint16_t>(low >> 48);
  std::memcpy(id.Data4, &high, sizeof id.Data4);
  MarkVersion4(&id);
  *out = id;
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

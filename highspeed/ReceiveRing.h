#pragma once
// The serial port's 4096-byte receive ring: one producer (the reader thread),
// one consumer at a time (the port probe, then the parse thread). One slot stays
// free to tell full from empty, so at most 4095 bytes are held; a byte that
// finds the ring full is dropped. The producer owns the count of bytes stored,
// the consumer the count of bytes taken; each reads the other's with acquire
// ordering. The counts never wrap in practice (64 bits), so a count names a
// place in the received stream: the byte Get returns next is byte Taken().
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quillon {

class ReceiveRing {
 public:
  static constexpr int kSize = 4096;

  // Producer side. Returns false when the ring was full and the byte dropped.
  bool Push(std::uint8_t byte) {
    const std::uint64_t w = stored_.load(std::memory_order_relaxed);
    if (w - taken_.load(std::memory_order_acquire) >= kSize - 1) return false;
    buf_[w % kSize] = byte;
    stored_.store(w + 1, std::memory_order_release);
    return true;
  }
  void Push(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Push(bytes[i]);
  }

  // Consumer side: call HasData first; Get on an empty ring returns 0.
  bool HasData() const {
    return taken_.load(std::memory_order_relaxed) != stored_.load(std::memory_order_acquire);
  }
  std::uint8_t Get() {
    const std::uint64_t r = taken_.load(std::memory_order_relaxed);
    if (r == stored_.load(std::memory_order_acquire)) return 0;
    const std::uint8_t b = buf_[r % kSize];
    taken_.store(r + 1, std::memory_order_release);
    return b;
  }
  // Consumer side: drops what is held (the taken count catches up, so the
  // producer never sees its count moved under it).
  void Clear() { taken_.store(stored_.load(std::memory_order_acquire), std::memory_order_release); }

  // Bytes stored since construction (dropped ones not counted), and bytes taken.
  std::uint64_t Stored() const { return stored_.load(std::memory_order_acquire); }
  std::uint64_t Taken() const { return taken_.load(std::memory_order_acquire); }

  int Available() const {
    const std::uint64_t r = taken_.load(std::memory_order_acquire);
    return static_cast<int>(stored_.load(std::memory_order_acquire) - r);
  }
  int WriteIndex() const { return static_cast<int>(Stored() % kSize); }
  int ReadIndex() const { return static_cast<int>(Taken() % kSize); }

 private:
  std::array<std::uint8_t, kSize> buf_{};
  std::atomic<std::uint64_t> stored_{0};
  std::atomic<std::uint64_t> taken_{0};
};

}  // namespace quillon

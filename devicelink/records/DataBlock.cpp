/*
 * Reads and writes the bracketed binary blocks. ScanDataBlock parses one block from the first
 * opening bracket in a buffer. FindAnswer reruns it from each later bracket until a block can be
 * read, and EncodeDataBlock builds the same layout. The scan reads the two-digit count at an
 * offset that depends on the format. It then requires the line end right after the check byte or
 * after the closing bracket, and only then compares the exclusive-or and converts the values.
 * Every Bad result leaves consumed at 0 except a wrong check byte, and FindAnswer uses that to
 * skip unreadable headers.
 */
#include "devicelink/records/DataBlock.h"

#include <algorithm>

namespace pel::records {
namespace {

// Offsets counted from the opening bracket. For SornQor, bytes 1 to 3 come first, the count sits
// at 4 and 5, a comma at 6, and values start at 7.
struct Layout {
  std::uint8_t open, close;
  size_t countAt, dataAt;
};

// Every format other than SornQor, Scope included, has its count at offset 1 and its values at
// offset 4.
Layout LayoutOf(BlockFormat f) {
  if (f == BlockFormat::SornQor) return {'[', ']', 4, 7};
  return {'{', '}', 1, 4};
}

// Position just after the first CR LF at or after from; 0 when there is none.
size_t LineEndAfter(std::span<const std::uint8_t> b, size_t from) {
  // The test i + 1 < size keeps b[i + 1] in range. Returning 0 for none cannot clash with a found
  // end, which is at least 2.
  for (size_t i = from; i + 1 < b.size(); ++i)
    if (b[i] == '\r' && b[i + 1] == '\n') return i + 2;
  return 0;
}

bool HasLineEnd(std::span<const std::uint8_t> b, size_t from) { return LineEndAfter(b, from) != 0; }

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

DataBlock Make(DataBlock::Status s, std::string fault = {}) {
  DataBlock d;
  d.status = s;
  d.fault = std::move(fault);
  return d;
}

}  // namespace

DataBlock ScanDataBlock(std::span<const std::uint8_t> b, BlockFormat format) {
  using S = DataBlock::Status;
  const Layout L = LayoutOf(format);
  const auto it = std::find(b.begin(), b.end(), L.open);
  // Lines before the block (a stray line end, an echo) are not a reason to ask
  // again: a second request would interleave two replies. The caller's
  // time-out decides when nothing comes.
  if (it == b.end()) return Make(S::Incomplete);
  const size_t p = static_cast<size_t>(it - b.begin());

  // An empty scope block is "{nn}". Consumed covers those four bytes only, and any line end after
  // them stays in the buffer.
  if (format == BlockFormat::Scope && b.size() > p + 3 && b[p + 3] == '}') {
    DataBlock d = Make(S::Empty);
    d.consumed = p + 4;
    return d;
  }
  // A line end already received after the bracket means the header can never complete, so the
  // block is Bad rather than Incomplete.
  if (b.size() < p + L.countAt + 2)
    return HasLineEnd(b, p) ? Make(S::Bad, "block cut short") : Make(S::Incomplete);
  const std::uint8_t d1 = b[p + L.countAt], d2 = b[p + L.countAt + 1];
  if (!IsDigit(d1) || !IsDigit(d2)) return Make(S::Bad, "count is not a number");
  // For example, digits '0' and '7' give 7.
  const int count = (d1 - '0') * 10 + (d2 - '0');
  if (count > kMaxBlockValues) return Make(S::Bad, "count above 30");
  // A zero count carries no values and no check byte, so the block ends at the first CR LF after
  // the bracket.
  if (count == 0) {
    const size_t end = LineEndAfter(b, p);
    if (end == 0) return Make(S::Incomplete);
    DataBlock d = Make(S::Empty);
    d.consumed = end;
    return d;
  }

  const size_t data = p + L.dataAt;
  // For example, Aster with count 2 and p = 0 gives data 4, check 12 and tail 13, so at least 15
  // bytes are needed before either ending can be tested.
  const size_t check = data + 4 * static_cast<size_t>(count);
  const size_t tail = check + 1;
  if (b.size() < tail + 2) return Make(S::Incomplete);
  size_t end;
  if (b[tail] == '\r' && b[tail + 1] == '\n') {
    end = tail + 2;
  } else if (b[tail] == L.close) {
    if (b.size() < tail + 3) return Make(S::Incomplete);
    if (b[tail + 1] != '\r' || b[tail + 2] != '\n') return Make(S::Bad, "count does not fit the block");
    end = tail + 3;
  } else {
    return Make(S::Bad, "count does not fit the block");
  }

  std::uint8_t x = 0;
  // The check covers the value bytes only, not the header.
  for (size_t i = data; i < check; ++i) x ^= b[i];
  if (x != b[check]) {
    DataBlock d = Make(S::Bad, "wrong check byte");
    d.consumed = end;  // whole, so where it ends is known
    return d;
  }

  DataBlock d = Make(S::Good);
  d.count = count;
  d.consumed = end;
  d.values.reserve(static_cast<size_t>(count));
  for (size_t i = data; i < check; i += 4) {
    // The value bytes are big-endian, and the cast to int32 restores the sign. Bytes 00 00 27 10
    // give 10000, which is 1.0; FF FF D8 F0 give -10000, which is -1.0.
    const std::uint32_t u = (std::uint32_t{b[i]} << 24) | (std::uint32_t{b[i + 1]} << 16) |
                            (std::uint32_t{b[i + 2]} << 8) | std::uint32_t{b[i + 3]};
    d.values.push_back(static_cast<std::int32_t>(u) / 10000.0);
  }
  return d;
}

// Each bracket whose scan is Bad with consumed 0 is passed over, and the search resumes one byte
// after it. ScanDataBlock gets the buffer from start on, so its own bracket search lands at 0.
// When no bracket is left, start equals b.size().
DataBlock FindAnswer(std::span<const std::uint8_t> b, BlockFormat format, size_t& start) {
  const std::uint8_t open = LayoutOf(format).open;
  for (size_t from = 0;;) {
    const auto it = std::find(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), open);
    start = static_cast<size_t>(it - b.begin());
    if (it == b.end()) return Make(DataBlock::Status::Incomplete);
    DataBlock d = ScanDataBlock(b.subspan(start), format);
    if (d.status == DataBlock::Status::Bad && d.consumed == 0) {
      from = start + 1;
      continue;
    }
    // Good, Empty and wrong-check blocks carry consumed > 0, which is shifted back to count from
    // the first byte of b. Incomplete keeps 0.
    if (d.consumed > 0) d.consumed += start;
    return d;
  }
}

std::vector<std::uint8_t> EncodeDataBlock(const std::vector<std::int32_t>& raw, BlockFormat format,
                                          bool closingBracket) {
  const Layout L = LayoutOf(format);
  // A cap of 99 keeps the count to two digits. Any n above kMaxBlockValues encodes a block that
  // ScanDataBlock rejects.
  const size_t n = std::min(raw.size(), static_cast<size_t>(99));
  std::vector<std::uint8_t> out;
  out.push_back(L.open);
  // The three bytes "80," fill SornQor offsets 1 to 3, so the count lands at offset 4.
  if (format == BlockFormat::SornQor)
    for (char ch : {'8', '0', ','}) out.push_back(static_cast<std::uint8_t>(ch));
  out.push_back(static_cast<std::uint8_t>('0' + n / 10));
  out.push_back(static_cast<std::uint8_t>('0' + n % 10));
  out.push_back(',');
  std::uint8_t x = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto u = static_cast<std::uint32_t>(raw[i]);
    for (int shift = 24; shift >= 0; shift -= 8) {
      const auto byte = static_cast<std::uint8_t>(u >> shift);
      out.push_back(byte);
      x ^= byte;
    }
  }
  out.push_back(x);
  // ScanDataBlock accepts both endings, with or without the closing bracket.
  if (closingBracket) out.push_back(L.close);
  out.push_back('\r');
  out.push_back('\n');
  return out;
}

}  // namespace pel::records

/*
 * Reads and rewrites a 32-bit type library held in memory so that its type descriptions come in a
 * chosen order. Image gives bounds-checked little-endian word access to the bytes. Read checks the
 * header, the segment directory and each description, and returns a Layout of segment ranges.
 * TypeInfoNames lists the names in index order through NameAt. ReorderTypeInfos turns the wanted
 * names into old and new indices, copies each 0x64-byte description into its new slot, and
 * rewrites every word that refers to a description by offset.
 */
#include "activex/TypeLibOrder.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace pel::com::tlb {
namespace {

constexpr std::int32_t kMagic = 0x5446534D;  // "MSFT"
constexpr std::size_t kHeaderSize = 0x54;
constexpr std::size_t kVarFlagsAt = 0x14, kCountAt = 0x20, kDispatchAt = 0x4c;
constexpr std::int32_t kHelpDllFlag = 0x100;  // one more word after the header

enum Segment { kTypeInfoSeg = 0, kReferenceSeg = 3, kGuidSeg = 5, kNameSeg = 7, kTypeDescSeg = 9, kSegmentCount = 15 };
constexpr std::size_t kSegmentEntry = 16;  // offset, length and two reserved words

// A type description and its fields.
constexpr std::int32_t kTypeInfoSize = 0x64;
// These are offsets inside one description. The first word has the kind in its low four bits and
// the index in its high half. kElementsAt packs two 16-bit member counts.
constexpr std::size_t kKindAt = 0x00, kMembersAt = 0x04, kElementsAt = 0x18, kGuidAt = 0x2c, kNameAt = 0x34,
                      kParentAt = 0x54;
enum Kind { kEnum = 0, kInterface = 3, kDispatch = 4, kCoclass = 5 };

constexpr std::size_t kReferenceSize = 16;  // hreftype first
constexpr std::size_t kTypeDescSize = 8;    // type, then the hreftype of a user-defined one
constexpr std::int32_t kUserDefined = 29;
constexpr std::size_t kGuidSize = 24;  // GUID, hreftype, next in its hash chain
constexpr std::size_t kGuidRefAt = 16;
constexpr std::size_t kNameIntro = 12;  // hreftype, next in its hash chain, length in the low byte
constexpr std::size_t kMemberIndexBytes = 12;  // id, name and offset of each function or variable

struct Range {
  std::size_t offset = 0, length = 0;
};

// The file's little-endian words, every access inside it.
class Image {
 public:
  explicit Image(Bytes b) : b_(std::move(b)) {}
  // The check is written as n > size - at, after at <= size, so a huge at or n cannot wrap the sum
  // and pass. With size 100, at 98 and n 4, it throws.
  void Need(std::size_t at, std::size_t n, const char* what) const {
    if (at > b_.size() || n > b_.size() - at) throw FormatError(std::string(what) + " lies beyond the end of the file");
  }
  std::int32_t Word(std::size_t at) const {
    Need(at, 4, "a word");
    return static_cast<std::int32_t>(std::uint32_t(b_[at]) | std::uint32_t(b_[at + 1]) << 8 |
                                     std::uint32_t(b_[at + 2]) << 16 | std::uint32_t(b_[at + 3]) << 24);
  }
  void SetWord(std::size_t at, std::int32_t v) {
    Need(at, 4, "a word");
    for (int i = 0; i < 4; ++i) b_[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
  }
  std::size_t Size() const { return b_.size(); }
  Bytes& Raw() { return b_; }
  const Bytes& Raw() const { return b_; }

 private:
  Bytes b_;
};

struct Layout {
  int count = 0;
  std::size_t offsetsAt = 0;  // the header's table of type description offsets
  std::array<Range, kSegmentCount> seg{};
  // Descriptions sit back to back. With the segment at 0x200, index 2 starts at 0x200 + 2*0x64 =
  // 0x2C8.
  std::size_t TypeInfo(int index) const { return seg[kTypeInfoSeg].offset + std::size_t(index) * kTypeInfoSize; }
};

std::size_t Unsigned(std::int32_t v, const char* what) {
  if (v < 0) throw FormatError(std::string(what) + " is negative");
  return static_cast<std::size_t>(v);
}

void NeedWhole(const Range& r, std::size_t entry, const char* what) {
  if (r.length % entry != 0) throw FormatError(std::string(what) + " holds a part of an entry");
}

// The offset is relative to the name segment. The 12-byte intro is checked before its third word
// is read. Only that word's low byte is the length, so a name has at most 255 characters, and it
// must end inside the segment.
std::string NameAt(const Image& f, const Layout& l, std::int32_t offset) {
  const Range& names = l.seg[kNameSeg];
  const std::size_t at = Unsigned(offset, "a name offset");
  if (at > names.length || kNameIntro > names.length - at) throw FormatError("a name lies outside the name table");
  const std::size_t length = static_cast<std::size_t>(f.Word(names.offset + at + 8)) & 0xFF;
  if (length > names.length - at - kNameIntro) throw FormatError("a name runs past the name table");
  const auto* text = f.Raw().data() + names.offset + at + kNameIntro;
  return std::string(text, text + length);
}

Layout Read(const Image& f) {
  if (f.Size() < kHeaderSize || f.Word(0) != kMagic) throw FormatError("not a type library of the 32-bit kind");
  Layout l;
  const std::int32_t count = f.Word(kCountAt);
  if (count < 0 || count > 0xFFFF) throw FormatError("the count of type descriptions is out of range");
  l.count = count;
  // With the flag set, one extra word follows the header, so the offsets table starts at 0x58
  // instead of 0x54.
  l.offsetsAt = kHeaderSize + ((f.Word(kVarFlagsAt) & kHelpDllFlag) ? 4 : 0);
  // The directory follows the offsets table. With 3 descriptions and no extra word it starts at
  // 0x54 + 12 = 0x60, and entry i lies 16*i bytes further on.
  const std::size_t directory = l.offsetsAt + 4 * std::size_t(count);
  for (int i = 0; i < kSegmentCount; ++i) {
    const std::int32_t offset = f.Word(directory + i * kSegmentEntry);
    const std::int32_t length = f.Word(directory + i * kSegmentEntry + 4);
    if (offset == -1) continue;  // an empty segment
    l.seg[i] = Range{Unsigned(offset, "a segment offset"), Unsigned(length, "a segment length")};
    f.Need(l.seg[i].offset, l.seg[i].length, "a segment");
  }
  if (l.seg[kTypeInfoSeg].length != std::size_t(count) * kTypeInfoSize)
    throw FormatError("the segment of type descriptions does not hold the header's count");
  NeedWhole(l.seg[kReferenceSeg], kReferenceSize, "the reference table");
  NeedWhole(l.seg[kTypeDescSeg], kTypeDescSize, "the type table");
  NeedWhole(l.seg[kGuidSeg], kGuidSize, "the GUID table");
  for (int i = 0; i < count; ++i) {
    // Each offset must equal index times 0x64, the layout that TypeInfo and the reordering assume.
    if (f.Word(l.offsetsAt + 4 * std::size_t(i)) != i * kTypeInfoSize)
      throw FormatError("the type descriptions are not stored in index order");
    const std::size_t at = l.TypeInfo(i);
    const int kind = f.Word(at + kKindAt) & 0xF;
    if (kind != kEnum && kind != kInterface && kind != kDispatch && kind != kCoclass)
      throw FormatError("a record, alias, union or module: its references are not handled");
    // Members: the length of their records, the records, then an id, a name
    // and an offset for each.
    const std::int32_t elements = f.Word(at + kElementsAt);
    // Both halves count index entries. 0x00020003 gives 3 + 2 = 5 entries of 12 bytes, and only
    // their bounds are checked.
    const std::size_t members = std::size_t(elements & 0xFFFF) + std::size_t((elements >> 16) & 0xFFFF);
    if (members == 0) continue;
    const std::size_t data = Unsigned(f.Word(at + kMembersAt), "a member offset");
    const std::size_t records = Unsigned(f.Word(data), "a member length");
    f.Need(data + 4, records, "members");
    f.Need(data + 4 + records, members * kMemberIndexBytes, "members");
  }
  return l;
}

}  // namespace

std::vector<std::string> TypeInfoNames(const Bytes& file) {
  const Image f(file);
  const Layout l = Read(f);
  std::vector<std::string> names;
  for (int i = 0; i < l.count; ++i) names.push_back(NameAt(f, l, f.Word(l.TypeInfo(i) + kNameAt)));
  return names;
}

Bytes ReorderTypeInfos(const Bytes& file, const std::vector<std::string>& names) {
  const Image in(file);
  const Layout l = Read(in);
  const std::vector<std::string> present = TypeInfoNames(file);
  if (names.size() != present.size()) throw FormatError("the order names " + std::to_string(names.size()) +
                                                        " type descriptions; the library holds " +
                                                        std::to_string(present.size()));
  // oldAt[j]: the description that goes to index j; newAt[i]: where description i goes.
  std::vector<int> oldAt(names.size(), -1), newAt(present.size(), -1);
  // Both lists have the same length, so this either gives each description exactly one new index
  // or throws. A listed name met a second time finds newAt already set, and an absent name leaves
  // oldAt[j] at -1.
  for (std::size_t j = 0; j < names.size(); ++j) {
    for (std::size_t i = 0; i < present.size(); ++i) {
      if (present[i] != names[j]) continue;
      if (newAt[i] != -1) throw FormatError("the library holds " + names[j] + " twice, or the order does");
      newAt[i] = static_cast<int>(j);
      oldAt[j] = static_cast<int>(i);
    }
    if (oldAt[j] == -1) throw FormatError("the library holds no type description " + names[j]);
  }
  // A reference to a description of this library is its offset; others
  // (imported ones, -1, -2) are odd or negative and stay.
  const auto moved = [&](std::int32_t ref) {
    // Any word that is not a non-negative multiple of 0x64 below count*0x64 is returned unchanged.
    // Otherwise offset k*0x64 becomes newAt[k]*0x64; for example, 0xC8 (index 2) moving to index 0
    // becomes 0.
    if (ref < 0 || ref % kTypeInfoSize != 0 || ref / kTypeInfoSize >= l.count) return ref;
    return newAt[ref / kTypeInfoSize] * kTypeInfoSize;
  };
  // out starts as a full copy, so every byte not rewritten below is kept. Copying from the
  // untouched in means a slot that is already overwritten can still be read in its old form.
  Image out(file);
  // remap reads and writes out, so each reference word must pass through it exactly once; a second
  // pass would apply the permutation again.
  const auto remap = [&](std::size_t at) { out.SetWord(at, moved(out.Word(at))); };

  for (int j = 0; j < l.count; ++j) {
    const auto from = in.Raw().begin() + static_cast<std::ptrdiff_t>(l.TypeInfo(oldAt[j]));
    std::copy(from, from + kTypeInfoSize, out.Raw().begin() + static_cast<std::ptrdiff_t>(l.TypeInfo(j)));
    const std::size_t at = l.TypeInfo(j);
    out.SetWord(at + kKindAt, (out.Word(at + kKindAt) & 0xFFFF) | (j << 16));  // its own index
    const int kind = out.Word(at + kKindAt) & 0xF;
    if (kind == kInterface || kind == kDispatch) remap(at + kParentAt);
    const std::int32_t guid = out.Word(at + kGuidAt);
    // A negative GUID offset means none. Otherwise the entry's reference word, 16 bytes in, is
    // checked against the table and remapped.
    if (guid >= 0) {
      const std::size_t entry = Unsigned(guid, "a GUID offset");
      if (entry + kGuidSize > l.seg[kGuidSeg].length) throw FormatError("a GUID lies outside the GUID table");
      remap(l.seg[kGuidSeg].offset + entry + kGuidRefAt);
    }
  }
  remap(kDispatchAt);
  for (std::size_t at = 0; at < l.seg[kReferenceSeg].length; at += kReferenceSize) remap(l.seg[kReferenceSeg].offset + at);
  for (std::size_t at = 0; at < l.seg[kTypeDescSeg].length; at += kTypeDescSize) {
    const std::size_t entry = l.seg[kTypeDescSeg].offset + at;
    if ((out.Word(entry) & 0xFFFF) == kUserDefined) remap(entry + 4);
  }
  // Every name carries the description it names or belongs to.
  const Range& table = l.seg[kNameSeg];
  // Names are walked in sequence. Each takes the 12-byte intro plus its length rounded up to 4, so
  // a length of 9 advances 12 + 12 = 24 bytes.
  for (std::size_t at = 0; at < table.length;) {
    if (kNameIntro > table.length - at) throw FormatError("a name runs past the name table");
    const std::size_t length = static_cast<std::size_t>(out.Word(table.offset + at + 8)) & 0xFF;
    remap(table.offset + at);
    at += kNameIntro + ((length + 3) & ~std::size_t(3));
  }
  // Reading the result back checks the whole rewrite: the names must come out in exactly the
  // requested order.
  if (TypeInfoNames(out.Raw()) != names) throw FormatError("the reordered library reads back in another order");
  return std::move(out.Raw());
}

}  // namespace pel::com::tlb

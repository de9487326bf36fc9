#pragma once
// Puts the type descriptions of a compiled type library in a chosen order.
// The IDL compiler numbers a type description when it first writes it, and
// it writes an enumeration as soon as a member of an interface names it, so
// the enumerations of IPelmoraX would stand between the interface and its
// events. This moves the descriptions of the finished library instead.
//
// The file is a type library of the 32-bit kind ("MSFT"): a header, the
// offsets of the type descriptions, a directory of segments, then the
// segments. A type description is referred to by its offset in the segment
// of type descriptions (0x64 bytes each); the offsets stand in the type
// table (user-defined types), the reference table (implemented and inherited
// interfaces), the GUID and name tables and an interface's parent, and the
// description's own first word carries its index. Libraries with records,
// aliases, unions or modules are refused: their references are not handled.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pel::com::tlb {

using Bytes = std::vector<std::uint8_t>;

// What the file is not, or a list of names that is not its descriptions.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The names of the type descriptions in index order. Throws FormatError.
std::vector<std::string> TypeInfoNames(const Bytes& file);

// The library with its descriptions in the order of names, which must name
// each of them once. Throws FormatError.
Bytes ReorderTypeInfos(const Bytes& file, const std::vector<std::string>& names);

}  // namespace pel::com::tlb

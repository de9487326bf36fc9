// The type library's descriptions moved into the control's order, over the
// library widl compiles from PelmoraX.idl; and what the reordering refuses
// (a wrong list of names, a file that is not such a library or is cut
// short) with an error, never a read past the file. That every reference
// still names the same description is read back through oleaut32 by the
// server tests.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "activex/TypeLibOrder.h"

namespace {
using namespace pel::com::tlb;
using Names = std::vector<std::string>;

const Names kOrder = {"IPelmoraX", "IPelmoraXEvents", "PelmoraX", "TxPWMOption", "TxSensorRangeType",
                      "TxHighSpeedRunMode", "TxCHInput"};

Bytes WidlLibrary() {
  std::ifstream in(PEL_WIDL_TYPELIB, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TypeLibOrder, MovesTheDescriptionsIntoTheGivenOrder) {
  const Bytes widl = WidlLibrary();
  ASSERT_FALSE(widl.empty()) << PEL_WIDL_TYPELIB;
  ASSERT_NE(TypeInfoNames(widl), kOrder) << "widl's order is the wanted one: nothing to show";
  const Bytes ordered = ReorderTypeInfos(widl, kOrder);
  EXPECT_EQ(ordered.size(), widl.size());
  EXPECT_EQ(TypeInfoNames(ordered), kOrder);
}

TEST(TypeLibOrder, RefusesAListThatIsNotTheLibrarysDescriptions) {
  const Bytes widl = WidlLibrary();
  ASSERT_FALSE(widl.empty());
  const Names lists[] = {
      {"IPelmoraX", "IPelmoraXEvents", "PelmoraX", "TxPWMOption", "TxSensorRangeType", "TxHighSpeedRunMode"},
      {"IPelmoraX", "IPelmoraXEvents", "PelmoraX", "TxPWMOption", "TxSensorRangeType", "TxHighSpeedRunMode",
       "TxCHInput", "TxCHInput"},
      {"IPelmoraX", "IPelmoraXEvents", "PelmoraX", "TxPWMOption", "TxSensorRangeType", "TxHighSpeedRunMode",
       "TxPWMOption"},
      {"IPelmoraX", "IPelmoraXEvents", "PelmoraX", "TxPWMOption", "TxSensorRangeType", "TxHighSpeedRunMode",
       "TxChInput"},
  };
  for (const Names& names : lists) {
    SCOPED_TRACE(names.back());
    EXPECT_THROW(ReorderTypeInfos(widl, names), FormatError);
  }
}

TEST(TypeLibOrder, RefusesFilesThatAreNoneOrCutShort) {
  const Bytes widl = WidlLibrary();
  ASSERT_FALSE(widl.empty());
  Bytes other = widl;
  other[0] = 'S';  // another kind of type library
  EXPECT_THROW(ReorderTypeInfos(other, kOrder), FormatError);
  // Cut anywhere: the members of the last descriptions reach the file's end.
  for (std::size_t n = 0; n < widl.size(); ++n) {
    const Bytes cut(widl.begin(), widl.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(ReorderTypeInfos(cut, kOrder), FormatError) << n << " bytes";
  }
}

}  // namespace

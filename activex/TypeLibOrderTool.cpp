// A build step run on the build host:
//   tlborder IN OUT NAME...
// writes the type library IN to OUT with its type descriptions in the order
// of the names (see TypeLibOrder.h).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "activex/TypeLibOrder.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tlborder IN OUT NAME...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tlborder: cannot read %s\n", argv[1]);
    return 1;
  }
  const pel::com::tlb::Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    const auto out = pel::com::tlb::ReorderTypeInfos(file, std::vector<std::string>(argv + 3, argv + argc));
    std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!o) {
      std::fprintf(stderr, "tlborder: cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const pel::com::tlb::FormatError& e) {
    std::fprintf(stderr, "tlborder: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}

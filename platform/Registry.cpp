/*
 * Reads and writes registry values and lists keys under the current user's or the local machine's
 * hive through the ANSI Win32 calls. Every public function opens its key through Key, which
 * normalises the path first and closes the handle on each way out. A key that fails to open gives
 * the empty result at once. The two string readers share readText and differ only in whether an
 * expandable string is taken, and deleteTree is built on subkeyNames and keyExists.
 */
#include "platform/Registry.h"

#include <windows.h>

namespace pel::reg {
namespace {

// Every root other than CurrentUser maps to the local machine.
HKEY rootKey(Root r) { return r == Root::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// Closes the key on every path out.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // A Key that never opened holds null and closes nothing. Copying is deleted so that no two
  // objects close the same handle.
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  // The path goes through normalisePath, so "\Software\X\" and "Software\X" open the same key.
  bool open(Root r, std::string_view path, REGSAM access) {
    return RegOpenKeyExA(rootKey(r), normalisePath(path).c_str(), 0, access, &h_) == ERROR_SUCCESS;
  }
  // Opens the key when it exists and otherwise creates it, together with any missing keys above
  // it, with write access only.
  bool create(Root r, std::string_view path) {
    return RegCreateKeyExA(rootKey(r), normalisePath(path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                           &h_, nullptr) == ERROR_SUCCESS;
  }
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

std::string readText(Root root, std::string_view path, std::string_view name, bool takeExpandable) {
  Key k;
  if (!k.open(root, path, KEY_READ)) return {};
  const std::string n(name);
  DWORD type = 0, size = 0;
  // The first query passes no buffer, so it learns only the type and the size in bytes.
  if (RegQueryValueExA(k.get(), n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && !(takeExpandable && type == REG_EXPAND_SZ)) return {};
  std::string data(size + 1, '\0');
  // got is limited to the first size, so a value that grew between the two queries makes the
  // second call fail, and the result is empty.
  DWORD got = size;
  if (RegQueryValueExA(k.get(), n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) !=
      ERROR_SUCCESS)
    return {};
  // got is the byte count actually written. For example, "hello" stored with its NUL gives 6, and
  // the loop below trims it to 5.
  data.resize(got);
  // Stored strings may or may not carry their terminating NULs.
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

}  // namespace

// Only backslashes at the ends are removed: "\A\B\" becomes "A\B", and a path made only of
// backslashes becomes empty.
std::string normalisePath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

std::string readString(Root root, std::string_view path, std::string_view name) {
  return readText(root, path, name, true);
}

std::string readPlainString(Root root, std::string_view path, std::string_view name) {
  return readText(root, path, name, false);
}

std::optional<std::uint32_t> readNumber(Root root, std::string_view path, std::string_view name) {
  Key k;
  if (!k.open(root, path, KEY_READ)) return std::nullopt;
  const std::string n(name);
  // size starts at four bytes, so a longer value fails the query and a shorter one fails the size
  // check; either gives nullopt.
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExA(k.get(), n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool writeString(Root root, std::string_view path, std::string_view name, std::string_view value) {
  Key k;
  if (!k.create(root, path)) return false;
  const std::string n(name), v(value);
  // The length counts the terminating NUL that c_str supplies.
  return RegSetValueExA(k.get(), n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                        static_cast<DWORD>(v.size() + 1)) == ERROR_SUCCESS;
}

std::vector<std::string> valueNames(Root root, std::string_view path) {
  std::vector<std::string> out;
  Key k;
  if (!k.open(root, path, KEY_READ)) return out;
  for (DWORD i = 0;; ++i) {
    // This covers the registry's longest value name. len is reset on each pass because the call
    // overwrites it with the name's length, without its NUL.
    char name[16384];
    DWORD len = sizeof name;
    const LONG rc = RegEnumValueA(k.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS || rc != ERROR_SUCCESS) break;
    out.emplace_back(name, len);
  }
  return out;
}

std::vector<std::string> subkeyNames(Root root, std::string_view path) {
  std::vector<std::string> out;
  Key k;
  if (!k.open(root, path, KEY_READ)) return out;
  for (DWORD i = 0;; ++i) {
    // This covers the 255-character limit on key names. Any error, the end of the list included,
    // stops the listing.
    char name[256];
    DWORD len = sizeof name;
    const LONG rc = RegEnumKeyExA(k.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    out.emplace_back(name, len);
  }
  return out;
}

bool keyExists(Root root, std::string_view path) {
  Key k;
  return k.open(root, path, KEY_READ);
}

bool deleteTree(Root root, std::string_view path) {
  const std::string p = normalisePath(path);
  // An empty path would name the root itself, so it is refused.
  if (p.empty()) return false;
  // Children go first because RegDeleteKeyA removes only a key without subkeys. Their own results
  // are ignored, and the check below decides.
  for (const auto& sub : subkeyNames(root, p)) deleteTree(root, p + "\\" + sub);
  // A key that is already gone also counts as success, since true means only that the key no
  // longer exists.
  return RegDeleteKeyA(rootKey(root), p.c_str()) == ERROR_SUCCESS || !keyExists(root, p);
}

}  // namespace pel::reg

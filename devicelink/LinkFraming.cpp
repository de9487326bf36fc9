/*
 * Cuts text received from the device into frames, reply bodies and fields. ReceiveText keeps
 * unread text behind a start mark. TakeFrame takes one "{" … CR LF line from its view and moves
 * the mark past the LF with dropFront. holdsFrame remembers the absolute position of a "}" so
 * later checks skip text already searched. ReplyBody and the 1-based NextField/SplitFields pair
 * cut a reply into its body and its fields.
 */
#include "devicelink/LinkFraming.h"

namespace pel::link {

bool ReplyComplete(std::string_view collected) {
  return collected.find('{') != std::string_view::npos && collected.find('}') != std::string_view::npos;
}

void MapBrackets(std::span<char> text) {
  for (char& c : text) {
    if (c == '[') c = '{';
    else if (c == ']') c = '}';
  }
}

void ReceiveText::clear() {
  text_.clear();
  start_ = 0;
  erased_ = 0;
  // The remembered "}" must go too: erased_ restarts at 0, so an old absolute position could match
  // unrelated new text.
  closeAt_ = kNone;
}

void ReceiveText::dropFront(std::size_t count) {
  start_ += count < size() ? count : size();
  // The string is compacted only once at least 4096 taken characters make up at least half of it,
  // so each erase is paid for by the drops before it; erased_ keeps positions absolute across the
  // erase.
  if (start_ < 4096 || start_ < text_.size() / 2) return;
  text_.erase(0, start_);
  erased_ += start_;
  start_ = 0;
}

std::string ReceiveText::takeAll() {
  std::string all = start_ == 0 ? std::move(text_) : text_.substr(start_);
  clear();
  return all;
}

void ReceiveText::mapBrackets() { MapBrackets(std::span<char>(text_).subspan(start_)); }

bool ReceiveText::holdsFrame() {
  const std::string_view text = view();
  const auto p = text.find('{');
  if (p == std::string_view::npos) return false;
  // Still ahead: only "[" and "]" ever change, and only into brackets.
  if (closeAt_ != kNone && closeAt_ > Position(p)) return true;
  const auto c = text.find('}', p + 1);
  if (c == std::string_view::npos) return false;
  closeAt_ = Position(c);
  return true;
}

std::string TakeFrame(ReceiveText& buffer, bool frameMode, int& lastFrameLength) {
  if (!frameMode) {
    lastFrameLength = 0;
    return buffer.takeAll();
  }
  const std::string_view text = buffer.view();
  const auto p = text.find('{');
  if (p == std::string_view::npos) return {};
  const auto e = text.find("\r\n", p + 1);
  if (e == std::string_view::npos) return {};  // held until its line end arrives
  // A "{" that restarts before the line end drops the text before it, so
  // the frame begins at the last "{" ahead of its CR.
  const auto from = text.rfind('{', e);
  // Example: the view "x{1}\r\n" gives p = 1, e = 4 and the frame "{1}\r" of length 4, and
  // dropFront(6) also drops the "x" and the LF.
  std::string frame(text.substr(from, e - from + 1));
  buffer.dropFront(e + 2);
  lastFrameLength = static_cast<int>(frame.size());
  return frame;
}

std::string ReplyBody(std::string_view reply) {
  auto p = reply.find("{ ");
  if (p == std::string_view::npos) p = reply.find('{');
  if (p == std::string_view::npos) return {};
  const auto q = reply.find('}', p + 1);
  if (q == std::string_view::npos) return {};
  return std::string(reply.substr(p + 1, q - p - 1));
}

void NextField(std::string_view text, char separator, std::string& field, std::size_t& position) {
  const std::size_t length = text.size();
  field.clear();
  // Characters are addressed from 1 here; text[i - 1] is character i.
  while (position >= 1 && position <= length && text[position - 1] == separator && position < length) ++position;
  if (position > length || position < 1) return;
  std::size_t i = position;
  while (i <= length && text[i - 1] != separator) ++i;
  field.assign(text.substr(position - 1, i - position));
  position = i + 1;
}

void SplitFields(std::string_view text, char separator, std::vector<std::string>& list) {
  std::size_t position = 1;
  while (position <= text.size()) {
    std::string field;
    NextField(text, separator, field, position);
    list.push_back(std::move(field));
  }
}

std::vector<std::string> SplitFields(std::string_view text, char separator) {
  std::vector<std::string> list;
  SplitFields(text, separator, list);
  return list;
}

}  // namespace pel::link

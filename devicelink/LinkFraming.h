#pragma once
// Text handling of the interface's command protocol: cutting received text
// into frames, a command reply's body and the field splitter. Positions in
// NextField count from 1, as the protocol's descriptions do. Every part of
// the link (replies, stream frames, ID lists, registry lists) cuts its text
// with these, so all read a reply the same way.
#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pel::link {

// Received text that no frame has taken yet. Frames are taken from its
// front by moving a mark over it; the text before the mark goes only once it
// outweighs the rest, so taking every frame of a piece costs time linear in
// the piece, however large.
class ReceiveText {
 public:
  ReceiveText() = default;
  explicit ReceiveText(std::string text) : text_(std::move(text)) {}

  std::string_view view() const { return std::string_view(text_).substr(start_); }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return text_.size() - start_; }
  bool empty() const { return size() == 0; }

  void append(std::string_view more) { text_.append(more); }
  void clear();
  // Drops the first count characters (all when there are fewer).
  void dropFront(std::size_t count);
  // Hands out the whole text and empties it.
  std::string takeAll();
  // Every "[" becomes "{" and every "]" becomes "}".
  void mapBrackets();
  // True when the text holds a "{" and a "}" after it. Remembers the "}" it
  // found, so text looked through once is not looked through again.
  bool holdsFrame();

  friend bool operator==(const ReceiveText& t, std::string_view other) { return t.view() == other; }
  friend std::ostream& operator<<(std::ostream& out, const ReceiveText& t) { return out << t.view(); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t Position(std::size_t inView) const { return erased_ + start_ + inView; }

  std::string text_;
  std::size_t start_ = 0;      // text_[start_] is the first character not taken
  std::size_t erased_ = 0;     // characters erased from text_'s front since it was emptied
  std::size_t closeAt_ = kNone;  // a "}" not taken yet, counted like erased_ + index
};

// True when the text holds a "{" and a "}" anywhere, in any order (a reply
// the wait takes as complete).
bool ReplyComplete(std::string_view collected);

// Replaces every "[" by "{" and every "]" by "}".
void MapBrackets(std::span<char> text);

// Takes the next frame out of the receive buffer.
// Frame mode off: all of the buffer, lastFrameLength := 0.
// Frame mode on: the text from the first "{" up to and including the CR of
// the first CR LF after it; its LF is dropped. A frame whose line end has not
// arrived yet stays in the buffer (so a serial read split between "}" and CR
// cannot lose a sample); a "{" that restarts before the line end drops the
// text before it. lastFrameLength := length of the frame taken.
std::string TakeFrame(ReceiveText& buffer, bool frameMode, int& lastFrameLength);

// The text strictly between the first "{ " (else the first "{") and the next
// "}"; empty when either is missing.
std::string ReplyBody(std::string_view reply);

// Takes one field from position (1-based); runs of separators count as one.
void NextField(std::string_view text, char separator, std::string& field, std::size_t& position);
// Appends every field of the text to the list. Leading separators are
// skipped and runs count as one, but a text that ends in two or more
// separators (or holds only separators) yields one empty last field.
void SplitFields(std::string_view text, char separator, std::vector<std::string>& list);
// The same into a new list.
std::vector<std::string> SplitFields(std::string_view text, char separator);

}  // namespace pel::link

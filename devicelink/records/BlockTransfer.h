#pragma once
// The block-by-block read shared by memory downloads and scope reads: send
// the request for the current block, wait (bounded) until the bytes its
// count announces, the check byte and the line end are in, judge the block,
// and ask again for a bad or missing one within the transfer's retry bound.
// A stop from the host, wherever it lands, ends the transfer after the block
// under way: that block is awaited and its records are all built. Free of any
// transport: the component supplies a BlockLink.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "devicelink/records/DataBlock.h"
#include "devicelink/records/OwedAnswers.h"

namespace pel::records {

enum class TransferStep { More, Done, Failed };

// Receives one record; false when the transfer must end at once (the host let
// the component go, or the link is closing): no further record is built.
using RecordCallback = std::function<bool(const std::string&)>;

// What a download or scope read decides; BankDownload and ScopeRead.
class BlockTransfer {
 public:
  virtual ~BlockTransfer() = default;
  virtual std::string Request() const = 0;  // for the current block
  virtual BlockFormat Format() const = 0;
  // A complete block (Good, Empty or Bad) was scanned out of the raw bytes.
  virtual TransferStep OnBlock(const DataBlock& block, const RecordCallback& deliver) = 0;
  // No complete block arrived within the wait.
  virtual TransferStep OnSilence() = 0;
  virtual int BlockPause() const = 0;  // ms after each request
  // Whether the request for the next block goes out also after the last
  // block (a download's does; a scope read asks only while it reads).
  virtual bool RequestsAfterLastBlock() const = 0;
  // The transfer slept ms (a pause or a step of a block wait).
  virtual void Waited(int /*ms*/) {}
};

// The transport. Wait pumps the host's queue and polls input around the
// sleep, so received bytes (and host events) come in during it.
class BlockLink {
 public:
  virtual ~BlockLink() = default;
  virtual void Send(const std::string& command) = 0;
  virtual void Wait(int ms) = 0;
  virtual std::span<const std::uint8_t> Received() = 0;
  virtual void ClearReceived() = 0;
  // Drops the first count bytes received (one block), keeping what follows.
  virtual void DropReceived(std::size_t count) = 0;
  // The host asked, from an event, for the transfer to end after the block
  // under way.
  virtual bool Stopped() = 0;
  // The transfer ends at once: nothing more is built or sent.
  virtual bool Abandoned() = 0;
  // False once received bytes no longer reach Received() (the run that put
  // the link into binary mode stopped): a block not in by then never comes.
  virtual bool Receiving() { return true; }
  // The link's clock, in milliseconds.
  virtual std::int64_t NowMs() = 0;
};

struct BlockWait {
  int stepMs = 5;
  int maxSteps = 100;        // about half a second per block
  std::size_t capacity = 0;  // the raw buffer's size; a full buffer without a block is a bad block (0: none)
  int horizonMs = kLateAnswerHorizonMs;  // an answer later than this no longer comes
};

// Waits for one block. Incomplete only when the wait ran out, or when
// giveUp() turned true meanwhile.
DataBlock AwaitBlock(BlockLink& link, BlockFormat format, const BlockWait& wait,
                     const std::function<bool()>& giveUp);

// Runs the transfer to its end: Done when it finished or was stopped,
// Failed when its retry bound ran out. The box answers its requests in
// order, late or not at all, and a block carries no address, so:
// - it begins once the answers owed from earlier transfers have come (and
//   are dropped) or can no longer come;
// - each block that comes answers the oldest request not answered yet, and
//   is taken only when that is the current request;
// - it asks for no other block while an answer to an earlier request may
//   still come (a repeat of the current request gives the same bytes, so
//   either answer to it is the block).
// After a stop no new block is asked for; the block under way is awaited
// (one block wait) and built, and a download then sends the request for the
// next block, whose answer is awaited the same way and dropped. What is still
// unanswered when the transfer ends goes to owed, with what arrived of it.
TransferStep RunBlockTransfer(BlockTransfer& transfer, BlockLink& link, const RecordCallback& deliver,
                              const BlockWait& wait, OwedAnswers& owed);

}  // namespace pel::records

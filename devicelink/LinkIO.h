#pragma once
// LinkIO: the component's command input and output: sending a command,
// draining input, the reply wait, the receive handlers with their frame
// dispatch, the poll, the reply and block reads of the high-speed part, and
// the marker of a published exchange.
//
// Ownership and threads: a base of TPelmora alone, under RunSteps (main
// thread). It holds the component's state (LinkCore) and its lifetime
// (LinkLifetime), so what it owns is what LinkCore lists. The parts it calls
// back into (the error raiser, the close, the USB tick, the hooks) are
// TPelmora's.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "devicelink/LinkCore.h"
#include "devicelink/LinkEnvironment.h"
#include "devicelink/LinkLifetime.h"
#include "devicelink/LinkProcessState.h"

class TPelmora;
namespace pel::records {
class BlockTransfer;
}

namespace pel::link {

class LinkIO : public LinkLifetime, protected LinkCore {
 public:
  using LinkCore::F_;

  void SendCommand(const std::string& command);
  std::string FlushInput();
  // Every received byte enters here: while the box still owes answers to an
  // earlier transfer they are theirs (dropped), unless a run streams frames;
  // the rest goes to the text or the raw buffer by the receive mode.
  void TakeIn(std::string_view bytes);
  // Waits (servicing) until the answers the box still owes have come or can
  // no longer come; a close asked for, or a release, ends the wait.
  void SettleOwedAnswers();
  std::string WaitReply();
  std::string TakeFrame();
  void HandleSerialInput(std::size_t count);
  void HandleSocketInput();
  // The transport went away (the peer closed, the port vanished): error 8
  // once, the run ended, the link closed; commands then fail with 8 until
  // the next InitializeComm.
  void LinkLost();
  void PollInput();
  void PollTick();

  SerialLink& Port() { return *serial_; }
  SocketWorker& Worker() { return *worker_; }
  HostLoop& Host() { return *env_.host; }
  static LinkProcessState& State() { return ProcessState(); }

  // True while a command exchange (send and reply wait) runs; a published
  // method that talks to the interface refuses with error 22 then, as its
  // send would drain the reply awaited.
  bool InExchange() const { return exchangeDepth_ > 0; }
  // True while a block transfer (a download, a scope read) runs.
  bool InTransfer() const { return transferDepth_ > 0; }
  // True in an exchange, a transfer, a close, or while a run's start is
  // under way (its steps, its pumps and the events it raises, outside its
  // reply waits). Calls that would break what runs (a command the box
  // answers, a switch of the receive or frame mode, another operation on
  // the box, an identification, a reading whose reply a run's frames would
  // take) refuse with 22 then; the rest follow their own rules (a set-up
  // command such as OutputLine goes out: the box does not answer it).
  bool LinkBusy() const { return exchangeDepth_ > 0 || transferDepth_ > 0 || closing_ || runs_.starting; }
  // Marks one exchange of a published method: its sends and reply waits,
  // nothing more. No host event goes out while one is marked: an error,
  // StartExperiment or StopExperiment raised meanwhile (by the exchange's
  // own steps, or by host code its pumps ran) goes out once the outermost
  // exchange has ended and a close asked for meanwhile has run, so its
  // handler's calls follow their own rules. A method's result is taken
  // before its exchange ends. DataReceived is never held: no exchange runs
  // while a stream delivers.
  class Exchange {
   public:
    explicit Exchange(LinkIO& l);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

   private:
    LinkIO& l_;
    Frame frame_;  // last: the component may end as it unwinds
  };
  // Marks a block transfer: DataReceived fires inside it, and calls from
  // host code follow their own rules unless they would break it (LinkBusy).
  // A close asked for meanwhile ends the transfer and runs as it unwinds.
  class Transfer {
   public:
    explicit Transfer(LinkIO& l);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

   private:
    LinkIO& l_;
    Frame frame_;  // last: the component may end as it unwinds
  };

 protected:
  LinkIO(LinkFlavour flavour, LinkEnvironment env) : LinkCore(flavour, std::move(env)) {}
  ~LinkIO() = default;

  // A close asked for (CloseComm from host code, a lost link) while an
  // exchange, a transfer, a start or a close runs waits for them to end:
  // CloseWaits says so, and RunPendingClose, called as each ends, closes once
  // none runs (a close asked for during a close is that close).
  bool CloseWaits() const { return LinkBusy(); }
  void RunPendingClose();
  // The same as an exchange or a transfer ends: what host code it runs
  // throws goes no further.
  void RunPendingCloseAtEnd() noexcept;
  // Raises the events held while an exchange was marked, in order, as the
  // outermost one ends: a handler that throws ends its own event only.
  void RaiseHeldEvents() noexcept;

  void Dispatch(std::size_t serialCount, bool fromSocket);
  // Pumps and polls in passes of stepMs until the received text holds a
  // bracketed reply, or the passes run out; returns what was taken.
  std::string CollectReply(int passes, int stepMs);
  // Runs a block transfer over the raw byte buffer until it ends; false when
  // its retry bound ran out. stopped() says the host ended it.
  bool RunBlockRead(pel::records::BlockTransfer& transfer, const std::function<bool()>& stopped);
  bool Abandoned() const { return Released(); }
  // The owed answers' part of received bytes: how many leading bytes they took.
  static std::size_t AbsorbOwed(std::string_view bytes);
  // A run streams frames (text cut into frames as it comes): received text
  // is the run's, and the frame dispatch passes over what is none of its
  // frames, so the owed answers take none of it.
  static bool StreamsFrames() { return State().receive.frameMode && !State().receive.binary; }
  // The component this is a base of: every LinkIO is part of a TPelmora.
  TPelmora& self();
};

}  // namespace pel::link

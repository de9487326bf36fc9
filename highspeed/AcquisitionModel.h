#pragma once
// The dialog's model and the parse thread's logic: every flag the dialog's
// thread and the parse thread share, the buffer table, the capture table, and
// the handling of each received byte. Free of any window or port: each
// operation returns the effects (commands to send, messages, control updates)
// for the caller to carry out after the model's lock is released, so the parse
// thread never holds the lock while it waits for the dialog's thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "highspeed/CaptureTable.h"

namespace quillon {

struct Effect {
  enum Kind {
    Send,            // text: a command
    Message,         // text: registry message key
    FixedMessage,    // text: a fixed message text
    Title,           // text: suffix after the DialogTitle caption
    Controls,        // buttons and captions from ControlState()
    FillBufferList,  // the list view from the buffer table
    ClearList,
    ResetSelection,
    FillExperimentRow,
    LoadUnits,       // a..d: sensor ids A, B, C, fourth
    ProgressRange,   // a, b
    ProgressPos,     // a
    ProgressShow,    // a: 0 or 1
    Export,          // a: 1 to Excel, 0 to the text file; b: rows
    Sleep,           // a: ms
  };
  Kind kind;
  std::string text;
  int a = 0, b = 0, c = 0, d = 0;
};
using Effects = std::vector<Effect>;

struct ControlState {
  bool experimentEnabled = false;
  bool running = false;  // the Experiment caption: running or idle
  bool othersEnabled = false;  // Loading, Delete, Clear
};

// Fields shared by the dialog, the parse thread and the export; all under the
// model's lock.
struct AcquisitionState {
  int m_identifyPending = 0, m_sornModel = 0, m_listExpected = 0, m_infoQueryActive = 0;
  int m_running = 0, m_startPending = 0, m_deletePending = 0, m_downloadActive = 0, m_levelMode = 0;
  // How the rows of the table were captured, latched when a download starts:
  // 1 for level-mode crossing times. The Level box may change meanwhile.
  int m_levelRows = 0;
  std::string m_modelName;
  BufferInfo m_bufferTable[16];
  int m_bufferCount = 0, m_infoIndex = 0;
  int m_sensorId[4] = {0, 0, 0, 0};
  float m_slowInterval = 0, m_fastInterval = 0;
  float m_interval = 0.0001f;
  float m_level = 2.5f;
  int m_channel = 1, m_intervalCount = 1;
  int m_selStart = 0, m_selEnd = 0, m_selRow = 0, m_selBuffer = 0;
  int m_nextSample = 0, m_groupCount = 0;
  int m_blockCount = 0, m_nextBlock = 0;
  int m_exportToExcel = 0;
  CaptureTable table;
};

class AcquisitionModel {
 public:
  static constexpr int kLineMax = 250;
  static constexpr int kMaxRetries = 3;
  // Quiet time after a damaged frame before it is asked for again, and the
  // longest wait for a frame before it is asked for again.
  static constexpr long long kResyncQuietMs = 50;
  static constexpr long long kFrameTimeoutMs = 2000;
  // The latest an answer of the interface completes after its request; one
  // that has not come by then never comes.
  static constexpr long long kAnswerHorizonMs = 6000;

  AcquisitionModel() : s_(std::make_unique<AcquisitionState>()) {}

  // Parse thread: one received byte, its place in the received stream (the
  // ring's taken count before it) and the time nowMs (a steady clock in ms).
  Effects OnByte(std::uint8_t b, std::uint64_t at, long long nowMs);
  // Parse thread, after each pass over the ring (ReceiveLoop.h): a download's
  // next request once no answer is owed for the last, and the recovery of a
  // stalled download. It goes by the time alone, so it may come at any pass.
  Effects OnIdle(long long nowMs);

  // Dialog thread, taking the probed port (PortTake.h): identification
  // pending or not, and the identify command. `received` is the stream place
  // reached when the command goes out: bytes before it are no part of the
  // reply, whether the parse thread has come to them yet or not.
  void SetIdentifyPending(bool on);
  Effects Identify(std::uint64_t received);

  // Dialog thread: the user's operations.
  Effects Experiment(int channel, float interval, bool levelMode, float level);
  Effects Loading(long long nowMs);
  Effects Delete();
  Effects Clear();
  // A click on a list row; false when there is nothing to select.
  bool SelectRow(int row);
  void SetLevelMode(bool on);
  void SetExportToExcel(bool on);

  ControlState Controls() const;
  // Everything under the lock; f must not call back into the model.
  template <class F>
  auto With(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(*s_);
  }

 private:
  struct Line {
    std::uint8_t bytes[kLineMax + 1] = {};
    int length = 0;
  };

  // All below run under mutex_.
  void HandleByte(std::uint8_t b, long long nowMs, Effects& fx);
  bool TryTextLine(Effects& fx);
  bool Identification(Effects& fx);
  bool Status(Effects& fx);
  bool StatusCode(Effects& fx);
  bool BufferList(Effects& fx);
  bool BufferInfoLine(Effects& fx);
  bool ExperimentInfo(Effects& fx);
  void FrameByte(long long nowMs, Effects& fx);
  void FrameDamaged(bool counted);
  void DecodeFrame(bool sorn, int n, long long nowMs, Effects& fx);
  void StoreSamples(const float* samples, int n);
  void StoreLevelCrossings(const float* samples, int n);
  void RequestNext(long long nowMs, Effects& fx);
  void Ask(std::string request, long long nowMs, Effects& fx);
  void AskFinish(long long nowMs, Effects& fx);
  void SendRequest(std::string request, long long nowMs, Effects& fx);
  bool AnswersSettled(long long nowMs) const;
  void Settle(long long nowMs, Effects& fx);
  void StopAsking();
  void RequestAgain(long long nowMs, Effects& fx);
  void FinishDownload(bool sorn, Effects& fx);
  void AbortDownload(Effects& fx, const char* why);
  void EndMeasurement(Effects& fx);
  void ListRefresh(Effects& fx);
  void ClearLine() { line_.length = 0; frameLength_ = 0; }
  void DropLine();
  void ResetLevel();
  ControlState ControlsLocked() const;
  bool EndsWith(char close) const;
  float StepInterval() const;

  mutable std::mutex mutex_;
  std::unique_ptr<AcquisitionState> s_;
  Line line_;
  int frameLength_ = 0;   // announced length of the frame in assembly, 0 when none
  int frameCount_ = 0;    // its sample count
  // Bytes before this place in the received stream came before the identify
  // command and are dropped.
  std::uint64_t identifySentAt_ = 0;

  // A download asks for one place (a sample range or a block) at a time.
  // Frames carry no address, so requests for two places are never outstanding
  // together: a place asked for again is followed by the next only once every
  // answer it was owed came or can no longer come (kAnswerHorizonMs after its
  // last request), and a frame is only ever taken for the place all
  // outstanding requests are for.
  enum class Asking {
    None,      // nothing is owed
    Awaiting,  // request_ went out, its frame not yet taken
    Settling,  // its frame taken or the download over; answers may still be owed
  };
  Asking asking_ = Asking::None;
  bool downloadSorn_ = false;  // the download under way is of blocks
  std::string request_;        // the place asked for
  std::string heldRequest_;    // the next place, asked for once settled
  bool finishHeld_ = false;    // the download finishes once settled
  int sends_ = 0;              // times request_ went out
  int answers_ = 0;            // whole frames that came since it first went out
  bool answersUncounted_ = false;  // a line broke off: how many answers came is unknown
  long long lastSendMs_ = 0;
  std::string takenFrame_;     // the frame taken for request_; every later answer must equal it
  long long lastByteMs_ = 0;
  bool resyncPending_ = false;
  bool rowsLeftOut_ = false;
  // Level mode, per channel A, B, C.
  int levelCounter_[3] = {0, 0, 0};
  bool above_[3] = {false, false, false};
  bool below_[3] = {false, false, false};
};

}  // namespace quillon

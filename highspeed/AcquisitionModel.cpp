/*
 * Runs the conversation with a measuring interface as a state machine. Bytes from the parse thread
 * are built into text lines and checksummed sample frames, and each reply updates the shared
 * AcquisitionState. Sends, messages and display changes are not carried out here: they are
 * returned as Effect lists for the caller to perform. A download asks for one block, or for up to
 * 30 samples, at a time. Each request moves asking_ from None to Awaiting to Settling, and the
 * next request or the export is held until every answer owed has come or the answer horizon has
 * passed. OnByte, OnIdle and the dialog operations each lock mutex_, so the two threads change the
 * state one at a time.
 */
#include "highspeed/AcquisitionModel.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "highspeed/Dialect.h"

namespace quillon {

namespace {

bool Digit(std::uint8_t b) { return b >= '0' && b <= '9'; }
// Callers check both bytes with Digit first, so the result is 0..99; for "{07," at p+1 it gives 7.
int TwoDigits(const std::uint8_t* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// Builds an Effect of kind k, with optional text and two integer arguments; a third argument, c,
// is set by hand where it is needed.
Effect Fx(Effect::Kind k, std::string text = {}, int a = 0, int b = 0) {
  Effect e{k, std::move(text)};
  e.a = a;
  e.b = b;
  return e;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

const char kRowsLeftOut[] = "Not every sample fitted the table: the samples past row 50010 were left out.";
const char kDownloadFailed[] = "The interface did not send the data again: the download was stopped.";
const char kAnswersDisagree[] =
    "The interface sent different data for the same samples: the download was stopped.";
const char kIntervalRefused[] = "The interval is not a valid number of seconds.";

}  // namespace

// ---- byte handling (parse thread) -------------------------------------------

Effects AcquisitionModel::OnByte(std::uint8_t b, std::uint64_t at, long long nowMs) {
  Effects fx;
  std::lock_guard<std::mutex> lock(mutex_);
  lastByteMs_ = nowMs;
  // identifySentAt_ only grows (see Identify), so bytes at positions below it stay ignored once an
  // identify command is out, and nothing is dispatched for them.
  if (at < identifySentAt_) return fx;  // received before the identify command
  HandleByte(b, nowMs, fx);
  return fx;
}

// A reply is complete when its last three bytes are the closing bracket, CR and LF; lines shorter
// than three bytes never match.
bool AcquisitionModel::EndsWith(char close) const {
  const int n = line_.length;
  return n >= 3 && line_.bytes[n - 3] == static_cast<std::uint8_t>(close) && line_.bytes[n - 2] == '\r' &&
         line_.bytes[n - 1] == '\n';
}

void AcquisitionModel::HandleByte(std::uint8_t b, long long nowMs, Effects& fx) {
  // Without this, a line that never ends in a known way would write past line_.bytes.
  if (line_.length >= kLineMax) ClearLine();  // nothing took a full line: resynchronise
  if (line_.length == 0) {
    // Bytes before a '{' or '[' are dropped, so noise between replies never starts a line.
    if (b == '{' || b == '[') line_.bytes[line_.length++] = b;
    return;
  }
  line_.bytes[line_.length++] = b;
  const int n = line_.length;
  // Frames are read while a download runs and while answers to its requests
  // may still come.
  if (s_->m_downloadActive || asking_ == Asking::Settling) {
    // A frame in assembly: its announced length decides, its bytes are data.
    if (frameLength_ > 0) {
      FrameByte(nowMs, fx);
      return;
    }
    const std::uint8_t* p = line_.bytes;
    // Header "{NN,": four header bytes, NN samples of four bytes, a checksum byte, '}', CR and LF.
    // For NN = 2 this is 4 + 8 + 4 = 16 = 4*2 + 8 bytes.
    if (n == 4 && p[0] == '{' && p[3] == ',' && Digit(p[1]) && Digit(p[2])) {
      const int count = TwoDigits(p + 1);
      if (InRange(count, 1, 30)) {
        frameCount_ = count;
        // A count outside 1..30 cannot be a frame. Its bytes cannot be counted as one answer, so
        // the owed answers become uncountable.
        frameLength_ = 4 * count + 8;
      } else {
        ClearLine();
        FrameDamaged(false);
      }
      return;
    }
    // Header "[05,NN,": seven header bytes, then the same samples and trailer, so 4*NN + 11 bytes;
    // NN = 30 gives 131.
    if (n == 7 && p[0] == '[' && p[1] == '0' && p[2] == '5' && p[3] == ',' && Digit(p[4]) && Digit(p[5]) &&
        p[6] == ',') {
      const int count = TwoDigits(p + 4);
      if (InRange(count, 1, 30)) {
        frameCount_ = count;
        frameLength_ = 4 * count + 11;
      } else {
        ClearLine();
        FrameDamaged(false);
      }
      return;
    }
  }
  // A text reply is only tried at LF. Frame bytes never get here while frameLength_ is set, so
  // data bytes equal to LF cannot end a frame early.
  if (n < 3 || b != '\n') return;
  if (!TryTextLine(fx)) ClearLine();  // a line no handler takes is dropped
}

bool AcquisitionModel::TryTextLine(Effects& fx) {
  const int n = line_.length;
  const bool curly = EndsWith('}');
  const bool square = EndsWith(']');
  // While identification is pending a "}" line is its reply, or it is
  // dropped: taken as a status or list it would act before the model is known.
  if (s_->m_identifyPending && curly) return (n == 20 || n == 21 || n == 31) && Identification(fx);
  // The remaining replies are told apart by length and closing bracket alone: 5 for status, 6 for
  // a status code, 30 for buffer settings and 32 for experiment settings. A buffer list is
  // recognised only by m_listExpected.
  if (n == 5 && curly) return Status(fx);
  if (n == 6 && square) return StatusCode(fx);
  if (s_->m_listExpected && curly) return BufferList(fx);
  if (n == 30 && curly) return BufferInfoLine(fx);
  if (n == 32 && square) return ExperimentInfo(fx);
  return false;
}

bool AcquisitionModel::Identification(Effects& fx) {
  AcquisitionState& s = *s_;
  s.m_identifyPending = 0;
  // A 20-byte reply selects the model that stores numbered buffers, so its buffer list is
  // requested at once. Other lengths select the block model, which has no list.
  if (line_.length == 20) {
    s.m_sornModel = 0;
    s.m_modelName = "PelmoraAster";
    fx.push_back(Fx(Effect::Title, " - Aster"));
    s.m_listExpected = 1;
    fx.push_back(Fx(Effect::Send, CmdList()));
  } else {
    s.m_sornModel = 1;
    s.m_modelName = "PelmoraSorn";
    fx.push_back(Fx(Effect::Title, " - Sorn / Sorn II"));
  }
  ClearLine();
  fx.push_back(Fx(Effect::Controls));
  return true;
}

void AcquisitionModel::ListRefresh(Effects& fx) {
  s_->m_listExpected = 1;
  fx.push_back(Fx(Effect::Send, CmdList()));
  fx.push_back(Fx(Effect::Sleep, {}, 5));
}

void AcquisitionModel::EndMeasurement(Effects& fx) {
  s_->m_running = 0;
  s_->m_startPending = 0;
  fx.push_back(Fx(Effect::Controls));
}

bool AcquisitionModel::Status(Effects& fx) {
  AcquisitionState& s = *s_;
  const std::uint8_t c = line_.bytes[1];
  ClearLine();
  // A '0' status ends a run. When nothing is running, the buffer-based model also resets its
  // download, info query and pending delete, and then lists its buffers again.
  if (c == '0') {
    s.m_startPending = 0;  // a refused or ended start acknowledges nothing later
    if (s.m_running) {
      EndMeasurement(fx);
      fx.push_back(Fx(Effect::Message, "QuillonDlg1"));
    } else if (!s.m_sornModel) {
      if (s.m_downloadActive) {
        fx.push_back(Fx(Effect::ProgressShow, {}, 0));
        StopAsking();
      }
      s.m_infoQueryActive = 0;
      s.m_downloadActive = 0;
      s.m_deletePending = 0;
      resyncPending_ = false;
      fx.push_back(Fx(Effect::Controls));
      fx.push_back(Fx(Effect::Message, "QuillonDlg2"));
      ListRefresh(fx);
    }
  } else if (s.m_startPending) {
    s.m_startPending = 0;
    fx.push_back(Fx(Effect::Send, CmdStart()));
  } else if (s.m_deletePending) {
    s.m_deletePending = 0;
    s.m_selRow = s.m_selBuffer = s.m_selStart = s.m_selEnd = 0;
    fx.push_back(Fx(Effect::ResetSelection));
    fx.push_back(Fx(Effect::ClearList));
    ListRefresh(fx);
  }
  return true;
}

bool AcquisitionModel::StatusCode(Effects& fx) {
  AcquisitionState& s = *s_;
  const std::uint8_t* p = line_.bytes;
  if (Digit(p[1]) && Digit(p[2])) {
    const int code = TwoDigits(p + 1);
    // Codes 0, 2, 8 and 10 end the run. Code 9 counts as the set-up's acknowledgement only while a
    // start is pending. Digits alone are checked, so other codes just add the pause.
    if (code == 0 || code == 2 || code == 8 || code == 10) {
      EndMeasurement(fx);
      fx.push_back(Fx(Effect::Message, "QuillonDlg2"));
    } else if (code == 9 && s.m_startPending) {
      s.m_startPending = 0;
      fx.push_back(Fx(Effect::Send, CmdStart()));
    }
    fx.push_back(Fx(Effect::Sleep, {}, 5));
  }
  ClearLine();
  return true;
}

// Takes every "}" line while a list is expected. A reply without exactly 16
// values keeps the table as it was; the listing goes on either way, so the
// list view is filled again (or the user told there is nothing).
bool AcquisitionModel::BufferList(Effects& fx) {
  AcquisitionState& s = *s_;
  int v[16];
  // Each of the 16 values flags one buffer slot. For example, values 1 at indexes 2 and 5 give a
  // table of buffers 3 and 6, and m_bufferCount is 2.
  if (ReadValues(line_.bytes, line_.length, '}', 16, v) == 16) {
    s.m_bufferCount = 0;
    for (int i = 0; i < 16; ++i) {
      if (v[i] == 1) {
        s.m_bufferTable[s.m_bufferCount] = BufferInfo{};
        s.m_bufferTable[s.m_bufferCount++].number = i + 1;
      }
    }
  }
  ClearLine();
  s.m_listExpected = 0;
  // The settings of each listed buffer are asked for in turn, first entry first. BufferInfoLine
  // sends the next query when a reply comes in.
  if (s.m_bufferCount > 0) {
    s.m_infoQueryActive = 1;
    s.m_infoIndex = 0;
    fx.push_back(Fx(Effect::Send, CmdInfo(s.m_bufferTable[0].number)));
    fx.push_back(Fx(Effect::Sleep, {}, 5));
  } else {
    fx.push_back(Fx(Effect::ClearList));
    fx.push_back(Fx(Effect::Message, "QuillonDlg3"));
  }
  return true;
}

bool AcquisitionModel::BufferInfoLine(Effects& fx) {
  AcquisitionState& s = *s_;
  int v[6];
  // Returning false lets HandleByte drop the line, as with any reply no handler takes.
  if (ReadValues(line_.bytes, line_.length, '}', 6, v) != 6) return false;
  ClearLine();
  // A reply with out-of-range values is taken but ignored, and the query is not advanced; only a
  // short pause is asked for.
  if (!InRange(v[0], 0, 60000) || !InRange(v[1], 0, 49) || !InRange(v[2], 0, 128) || !InRange(v[3], 0, 128) ||
      !InRange(v[4], 0, 128) || !InRange(v[5], 1, 50100)) {
    fx.push_back(Fx(Effect::Sleep, {}, 1));
    return true;
  }
  // A settings reply during a run means the run has ended. The list is fetched again, because the
  // run may have added a buffer.
  if (s.m_running) {
    EndMeasurement(fx);
    ListRefresh(fx);
  } else if (s.m_infoQueryActive && s.m_infoIndex < s.m_bufferCount) {
    BufferInfo& e = s.m_bufferTable[s.m_infoIndex];
    e.msInterval = v[0];
    e.fastInterval = v[1];
    e.sensor[0] = v[2];
    e.sensor[1] = v[3];
    e.sensor[2] = v[4];
    e.count = v[5];
    // More entries left: query the next buffer. After the last one, the filled table is shown.
    if (s.m_infoIndex < s.m_bufferCount - 1) {
      ++s.m_infoIndex;
      fx.push_back(Fx(Effect::Send, CmdInfo(s.m_bufferTable[s.m_infoIndex].number)));
      fx.push_back(Fx(Effect::Sleep, {}, 5));
    } else {
      s.m_infoQueryActive = 0;
      fx.push_back(Fx(Effect::FillBufferList));
    }
  } else {
    // A reply that no info query expects leads to a fresh list, so the table is rebuilt from the
    // device.
    ListRefresh(fx);
  }
  return true;
}

bool AcquisitionModel::ExperimentInfo(Effects& fx) {
  AcquisitionState& s = *s_;
  int v[7];
  // v[0] is read but neither checked nor used.
  if (ReadValues(line_.bytes, line_.length, ']', 7, v) != 7) return false;
  ClearLine();
  if (!InRange(v[1], 0, 60000) || !InRange(v[2], 0, 49) || !InRange(v[3], 0, 128) || !InRange(v[4], 0, 128) ||
      !InRange(v[5], 0, 128) || !InRange(v[6], 1, 1667)) {
    fx.push_back(Fx(Effect::Sleep, {}, 1));
    return true;
  }
  // The device reports milliseconds and tenths of milliseconds. For example, v[1] = 250 gives 0.25
  // s and v[2] = 5 gives 0.0005 s.
  s.m_slowInterval = static_cast<float>(v[1]) / 1000.0f;
  s.m_fastInterval = static_cast<float>(v[2]) / 10000.0f;
  s.m_sensorId[0] = v[3];
  s.m_sensorId[1] = v[4];
  s.m_sensorId[2] = v[5];
  s.m_sensorId[3] = 0;
  // The three sensor ids travel in a, b and c, so the caller can load the units of each channel.
  Effect units = Fx(Effect::LoadUnits, {}, v[3], v[4]);
  units.c = v[5];
  fx.push_back(units);
  s.m_blockCount = v[6];
  fx.push_back(Fx(Effect::FillExperimentRow));
  if (s.m_running) EndMeasurement(fx);
  return true;
}

// ---- sample frames ----------------------------------------------------------

void AcquisitionModel::FrameByte(long long nowMs, Effects& fx) {
  // Bytes are only gathered until the announced length is reached. Nothing inside a frame is read
  // as a line end.
  if (line_.length < frameLength_) return;
  const bool sorn = line_.bytes[0] == '[';
  const int n = line_.length;
  if (!EndsWith(sorn ? ']' : '}')) {
    ClearLine();
    FrameDamaged(false);  // the frame was not where it said: what follows may be its rest
    return;
  }
  // The check byte must equal the XOR of the 4*count sample bytes; header and trailer are not
  // included.
  const bool intact = XorBytes(line_.bytes + (sorn ? 7 : 4), 4 * frameCount_) == line_.bytes[n - 4];
  // A frame of the other model's form is still one answer to the request that is out, so it is
  // counted, but its data is never stored.
  if (!intact || sorn != downloadSorn_) {
    ClearLine();
    FrameDamaged(sorn == downloadSorn_);  // asked for again once the line is quiet
    Settle(nowMs, fx);
    return;
  }
  // The first good frame for a request is stored and decoded. A copy is kept so that later answers
  // to the same request can be compared with it.
  ++answers_;
  if (asking_ == Asking::Awaiting) {
    takenFrame_.assign(reinterpret_cast<const char*>(line_.bytes), static_cast<std::size_t>(n));
    asking_ = Asking::Settling;
    DecodeFrame(sorn, frameCount_, nowMs, fx);
    return;
  }
  // Another answer for the place whose frame was taken: a repeat's answer, or
  // the late first one after the repeat's. Both are the same bytes.
  const bool same = takenFrame_.size() == static_cast<std::size_t>(n) &&
                    std::memcmp(takenFrame_.data(), line_.bytes, takenFrame_.size()) == 0;
  ClearLine();
  // After StopAsking, takenFrame_ is empty, so late answers from a stopped download are drained
  // without aborting again.
  if (!same && s_->m_downloadActive && !takenFrame_.empty()) {
    AbortDownload(fx, kAnswersDisagree);
    return;
  }
  Settle(nowMs, fx);
}

// A frame that is no good answer. One whose bounds were right was one answer;
// after one whose bounds were wrong the answers can no longer be counted.
void AcquisitionModel::FrameDamaged(bool counted) {
  if (counted)
    ++answers_;
  else
    answersUncounted_ = true;
  // Once a request is awaiting, any damage marks it for a repeat; OnIdle sends the repeat when the
  // line has gone quiet.
  if (asking_ == Asking::Awaiting) resyncPending_ = true;
}

float AcquisitionModel::StepInterval() const {
  const auto fast = IntervalCount(static_cast<double>(s_->m_fastInterval));
  // The fast interval is used when it converts to a nonzero count; otherwise the slow interval is
  // the step between samples.
  return fast && *fast != 0 ? s_->m_fastInterval : s_->m_slowInterval;
}

void AcquisitionModel::StoreSamples(const float* v, int n) {
  AcquisitionState& s = *s_;
  int active[3];
  int g = 0;
  // Only channels with a nonzero sensor id take values. If no id is set, all three channels are
  // assumed.
  for (int ch = 0; ch < 3; ++ch)
    if (s.m_sensorId[ch] != 0) active[g++] = ch;
  if (g == 0) {
    g = 3;
    active[0] = 0, active[1] = 1, active[2] = 2;
  }
  // Values are spread over the active channels one row at a time. With ids {5,0,7}, values a,b,c,d
  // give the rows (a,0,b,0) and (c,0,d,0). A short last group leaves its missing channels at 0.
  for (int i = 0; i < n; i += g) {
    float row[4] = {0, 0, 0, 0};
    for (int j = 0; j < g && i + j < n; ++j) row[active[j]] = v[i + j];
    if (!s.table.PushSample(row[0], row[1], row[2], row[3])) rowsLeftOut_ = true;
    // m_groupCount counts the rows sent to the table, including ones the table refused;
    // FinishDownload reports it for the buffer model.
    if (!s.m_sornModel) ++s.m_groupCount;
  }
}

void AcquisitionModel::StoreLevelCrossings(const float* v, int n) {
  AcquisitionState& s = *s_;
  int active[3];
  int g = 0;
  for (int ch = 0; ch < 3; ++ch)
    if (s.m_sensorId[ch] != 0) active[g++] = ch;
  if (g == 0) {
    g = 3;
    active[0] = 0, active[1] = 1, active[2] = 2;
  }
  const float step = StepInterval();
  // Each channel goes through above, then below, then above again. A row is written only on that
  // final rise. For level 1.0 and samples 2, 0, 2, the rise comes at the third sample, so k = 3
  // and the row holds 3*step.
  for (int i = 0; i < n; ++i) {
    const int ch = active[i % g];
    const float x = v[i];
    // The counters are only reset by ResetLevel, so sample numbers, and the times derived from
    // them, run on across frames within one download.
    const int k = ++levelCounter_[ch];
    if (above_[ch] && x < s.m_level) {
      above_[ch] = false;
      below_[ch] = true;
    } else if (below_[ch] && x > s.m_level) {
      above_[ch] = below_[ch] = false;
      float row[4] = {0, 0, 0, 0};
      row[ch] = static_cast<float>(k) * step;
      if (!s.table.PushSample(row[0], row[1], row[2], row[3])) rowsLeftOut_ = true;
    } else if (!above_[ch] && !below_[ch] && x > s.m_level) {
      above_[ch] = true;
    }
  }
}

void AcquisitionModel::DecodeFrame(bool sorn, int n, long long nowMs, Effects& fx) {
  AcquisitionState& s = *s_;
  float v[30];
  const std::uint8_t* data = line_.bytes + (sorn ? 7 : 4);
  for (int i = 0; i < n; ++i) v[i] = DecodeSample(data + 4 * i);
  resyncPending_ = false;
  // Once the table is full, frames are still decoded and the download goes on to the end, so the
  // request sequence and the export finish normally.
  if (s.table.m_rowCount >= kStoreLimit) {
    rowsLeftOut_ = true;  // keep downloading to the end; what fits is kept
  } else if (!sorn && s.m_levelRows) {
    StoreLevelCrossings(v, n);
  } else {
    StoreSamples(v, n);
  }
  ClearLine();
  // The block model asks for blocks 0 .. m_blockCount-1 in order. The other model continues its
  // sample range in RequestNext.
  if (sorn) {
    ++s.m_nextBlock;
    if (s.m_nextBlock < s.m_blockCount) {
      Ask(CmdBlock(s.m_nextBlock), nowMs, fx);
      fx.push_back(Fx(Effect::ProgressPos, {}, s.m_nextBlock));
    } else {
      AskFinish(nowMs, fx);
    }
  } else {
    RequestNext(nowMs, fx);
  }
}

void AcquisitionModel::RequestNext(long long nowMs, Effects& fx) {
  AcquisitionState& s = *s_;
  if (s.m_selEnd > s.m_nextSample) {
    const int first = s.m_nextSample;
    // Requests are at most 30 samples. For a selection of 0..75, they ask for 30 at 0, 30 at 30
    // and 15 at 60, then finish.
    const int count = s.m_selEnd - first < 30 ? s.m_selEnd - first : 30;
    s.m_nextSample = first + count;
    Ask(CmdDownload(first, count), nowMs, fx);
    fx.push_back(Fx(Effect::ProgressPos, {}, s.m_nextSample));
  } else {
    AskFinish(nowMs, fx);
  }
}

bool AcquisitionModel::AnswersSettled(long long nowMs) const {
  // Settled when nothing is settling, or when every send has been answered and no answer became
  // uncountable.
  if (asking_ != Asking::Settling || (!answersUncounted_ && answers_ >= sends_)) return true;
  // Past the horizon nothing more is owed; a frame still coming in is let
  // finish (or go quiet) first.
  const bool frameComing = frameLength_ > 0 && nowMs - lastByteMs_ < kResyncQuietMs;
  // Otherwise the sends are written off once the horizon has passed since the last send. A frame
  // still receiving bytes postpones this.
  return nowMs - lastSendMs_ >= kAnswerHorizonMs && !frameComing;
}

// The next place goes out once nothing is owed for the last one.
void AcquisitionModel::Ask(std::string request, long long nowMs, Effects& fx) {
  // With nothing owed the request goes out at once; otherwise it waits in heldRequest_ until
  // Settle releases it.
  if (asking_ == Asking::None) {
    SendRequest(std::move(request), nowMs, fx);
    return;
  }
  // Called right after a frame is taken, a single send with its one answer settles at once. After
  // repeats, it waits for their answers or the horizon.
  heldRequest_ = std::move(request);
  Settle(nowMs, fx);
}

// Every answer owed is checked against the taken frame before the export.
void AcquisitionModel::AskFinish(long long nowMs, Effects& fx) {
  if (asking_ == Asking::None) {
    FinishDownload(downloadSorn_, fx);
    return;
  }
  finishHeld_ = true;
  Settle(nowMs, fx);
}

void AcquisitionModel::SendRequest(std::string request, long long nowMs, Effects& fx) {
  request_ = std::move(request);
  heldRequest_.clear();
  asking_ = Asking::Awaiting;
  sends_ = 1;
  answers_ = 0;
  answersUncounted_ = false;
  takenFrame_.clear();
  lastSendMs_ = nowMs;
  resyncPending_ = false;
  fx.push_back(Fx(Effect::Send, request_));
}

void AcquisitionModel::Settle(long long nowMs, Effects& fx) {
  // Runs from frames, from Ask and AskFinish, and on every OnIdle, so a held request is released
  // even if no more bytes come.
  if (asking_ != Asking::Settling || !AnswersSettled(nowMs)) return;
  asking_ = Asking::None;
  if (frameLength_ > 0) ClearLine();  // no answer is owed: a frame left over is nobody's
  if (!heldRequest_.empty()) {
    SendRequest(std::exchange(heldRequest_, {}), nowMs, fx);
  } else if (finishHeld_) {
    finishHeld_ = false;
    FinishDownload(downloadSorn_, fx);
  }
}

// The download is over: answers still owed are dropped as they come.
void AcquisitionModel::StopAsking() {
  // Awaiting moves to Settling rather than None, so answers still on their way are counted and
  // dropped, not taken as a new request's frame.
  if (asking_ == Asking::Awaiting) asking_ = Asking::Settling;
  heldRequest_.clear();
  finishHeld_ = false;
  takenFrame_.clear();
  resyncPending_ = false;
}

void AcquisitionModel::DropLine() {
  // A partial line when the line is cleared leaves its remaining bytes unmatched to any count.
  if (line_.length > 0 && asking_ != Asking::None) answersUncounted_ = true;  // its rest may still come
  ClearLine();
}

void AcquisitionModel::FinishDownload(bool sorn, Effects& fx) {
  AcquisitionState& s = *s_;
  ClearLine();
  s.m_downloadActive = 0;
  resyncPending_ = false;
  fx.push_back(Fx(Effect::ProgressShow, {}, 0));
  if (!sorn) ResetLevel();
  fx.push_back(Fx(Effect::Message, "QuillonDlg4"));
  if (rowsLeftOut_) fx.push_back(Fx(Effect::FixedMessage, kRowsLeftOut));
  // Level mode counts no groups: its rows are the crossings.
  const int rows = sorn || s.m_levelRows ? s.table.m_rowCount : s.m_groupCount;
  fx.push_back(Fx(Effect::Export, {}, s.m_exportToExcel ? 1 : 0, rows));
  fx.push_back(Fx(Effect::Controls));
}

void AcquisitionModel::AbortDownload(Effects& fx, const char* why) {
  s_->m_downloadActive = 0;
  DropLine();
  StopAsking();
  ResetLevel();
  fx.push_back(Fx(Effect::ProgressShow, {}, 0));
  fx.push_back(Fx(Effect::FixedMessage, why));
  fx.push_back(Fx(Effect::Controls));
}

void AcquisitionModel::RequestAgain(long long nowMs, Effects& fx) {
  // sends_ starts at 1 and goes up by one per repeat, so at most kMaxRetries repeats go out before
  // the download is abandoned.
  if (sends_ > kMaxRetries) {
    AbortDownload(fx, kDownloadFailed);
    return;
  }
  DropLine();
  ++sends_;
  lastSendMs_ = nowMs;
  resyncPending_ = false;
  fx.push_back(Fx(Effect::Send, request_));
}

Effects AcquisitionModel::OnIdle(long long nowMs) {
  Effects fx;
  std::lock_guard<std::mutex> lock(mutex_);
  Settle(nowMs, fx);
  if (!s_->m_downloadActive || asking_ != Asking::Awaiting) return fx;
  const long long quiet = nowMs - lastByteMs_, sinceSend = nowMs - lastSendMs_;
  // After a damaged frame the line's quiet is awaited; bytes that keep coming
  // hold a repeat back, but not past the horizon, also after a damaged frame.
  const bool quietAfterDamage = resyncPending_ && quiet >= kResyncQuietMs;
  // A repeat after damage waits for the line to go quiet. A plain timeout needs kFrameTimeoutMs
  // since the send, plus either that much quiet or the full horizon, so a constant stream of bytes
  // cannot stall the request for ever.
  const bool timedOut =
      sinceSend >= kFrameTimeoutMs && (quiet >= kFrameTimeoutMs || sinceSend >= kAnswerHorizonMs);
  if (quietAfterDamage || timedOut) RequestAgain(nowMs, fx);
  return fx;
}

void AcquisitionModel::ResetLevel() {
  for (int ch = 0; ch < 3; ++ch) {
    levelCounter_[ch] = 0;
    above_[ch] = below_[ch] = false;
  }
}

// ---- the user's operations (dialog thread) ----------------------------------

ControlState AcquisitionModel::ControlsLocked() const {
  const AcquisitionState& s = *s_;
  ControlState c;
  // The model counts as identified once Identification has set a name. Until then every control
  // stays disabled.
  const bool identified = !s.m_modelName.empty();
  c.running = s.m_running != 0;
  c.experimentEnabled = identified && !s.m_downloadActive;
  c.othersEnabled = identified && !s.m_running && !s.m_downloadActive;
  return c;
}

ControlState AcquisitionModel::Controls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ControlsLocked();
}

void AcquisitionModel::SetIdentifyPending(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  s_->m_identifyPending = on ? 1 : 0;
}

Effects AcquisitionModel::Identify(std::uint64_t received) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Bytes received before the command are no part of its reply: joined to it,
  // they would give it another length, and so another model or none. Those
  // already handled leave the line; the rest are dropped when they come up.
  ClearLine();
  // std::max keeps the threshold from moving back if an older count arrives late.
  identifySentAt_ = std::max(identifySentAt_, received);
  return {Fx(Effect::Send, CmdIdentify())};
}

Effects AcquisitionModel::Experiment(int channel, float interval, bool levelMode, float level) {
  Effects fx;
  std::lock_guard<std::mutex> lock(mutex_);
  AcquisitionState& s = *s_;
  if (s.m_downloadActive) {
    fx.push_back(Fx(Effect::Message, "QuillonDlg7"));
    return fx;
  }
  // A second Experiment during a run stops it. Running is cleared here, before the stop command
  // goes out.
  if (s.m_running) {
    s.m_running = 0;
    s.m_startPending = 0;
    fx.push_back(Fx(Effect::Controls));
    fx.push_back(Fx(Effect::Send, CmdStop()));
    return fx;
  }
  // An interval that IntervalCount rejects changes no state and sends nothing.
  const auto count = IntervalCount(static_cast<double>(interval));
  if (!count) {
    fx.push_back(Fx(Effect::FixedMessage, kIntervalRefused));
    return fx;
  }
  s.m_interval = interval;
  s.m_channel = channel;
  s.m_intervalCount = *count;
  if (levelMode) s.m_level = level;
  // Running from before the set-up goes out, so a quick end is seen as an end.
  s.m_startPending = 1;
  s.m_running = 1;
  fx.push_back(Fx(Effect::Controls));
  fx.push_back(Fx(Effect::Send, CmdSetup(channel, *count)));
  return fx;
}

Effects AcquisitionModel::Loading(long long nowMs) {
  Effects fx;
  std::lock_guard<std::mutex> lock(mutex_);
  AcquisitionState& s = *s_;
  if (s.m_running) {
    fx.push_back(Fx(Effect::Message, "QuillonDlg8"));
    return fx;
  }
  // A second Loading during a download does nothing, so its progress and requests are left alone.
  if (s.m_downloadActive) return fx;
  rowsLeftOut_ = false;
  resyncPending_ = false;
  lastByteMs_ = nowMs;
  if (s.m_sornModel) {
    // The block count comes from the last experiment settings reply; without one there is nothing
    // to ask for.
    if (s.m_blockCount < 1) {
      fx.push_back(Fx(Effect::Message, "QuillonDlg9"));
      return fx;
    }
    s.table.ClearSamples();
    s.m_levelRows = 0;  // block downloads have no level form
    fx.push_back(Fx(Effect::ProgressRange, {}, 0, s.m_blockCount));
    fx.push_back(Fx(Effect::ProgressPos, {}, 0));
    fx.push_back(Fx(Effect::ProgressShow, {}, 1));
    s.m_nextBlock = 0;
    s.m_downloadActive = 1;
    downloadSorn_ = true;
    DropLine();
    // Held while answers to an earlier download may still come.
    Ask(CmdBlock(0), nowMs, fx);
    fx.push_back(Fx(Effect::Controls));
    return fx;
  }
  // The buffer model downloads the range chosen in SelectRow; an empty selection only shows a
  // message.
  if (s.m_selStart < s.m_selEnd) {
    s.table.ClearSamples();
    s.m_levelRows = s.m_levelMode;
    fx.push_back(Fx(Effect::ProgressRange, {}, s.m_selStart, s.m_selEnd));
    fx.push_back(Fx(Effect::ProgressPos, {}, s.m_selStart));
    fx.push_back(Fx(Effect::ProgressShow, {}, 1));
    s.m_downloadActive = 1;
    downloadSorn_ = false;
    s.m_groupCount = 0;
    s.m_nextSample = s.m_selStart;
    ResetLevel();
    DropLine();
    RequestNext(nowMs, fx);
    fx.push_back(Fx(Effect::Controls));
    return fx;
  }
  fx.push_back(Fx(Effect::Message, "QuillonDlg10"));
  return fx;
}

Effects AcquisitionModel::Delete() {
  Effects fx;
  std::lock_guard<std::mutex> lock(mutex_);
  AcquisitionState& s = *s_;
  if (s.m_running) {
    fx.push_back(Fx(Effect::Message, "QuillonDlg5"));
  } else if (s.m_sornModel) {
    fx.push_back(Fx(Effect::Message, "QuillonDlg6"));
  } else if (s.m_selStart < s.m_selEnd && s.m_selBuffer > 0) {
    s.m_deletePending = 1;
    fx.push_back(Fx(Effect::Send, CmdDelete(s.m_selBuffer)));
  }
  return fx;
}

Effects AcquisitionModel::Clear() {
  Effects fx;
  std::lock_guard<std::mutex> lock(mutex_);
  AcquisitionState& s = *s_;
  if (s.m_running) {
    fx.push_back(Fx(Effect::Message, "QuillonDlg5"));
  } else if (s.m_sornModel) {
    fx.push_back(Fx(Effect::Message, "QuillonDlg6"));
  } else {
    // Unlike Delete, the list and selection are reset at once, without waiting for an
    // acknowledgement.
    fx.push_back(Fx(Effect::Send, CmdClear()));
    fx.push_back(Fx(Effect::ClearList));
    s.m_selRow = s.m_selBuffer = s.m_selStart = s.m_selEnd = 0;
    fx.push_back(Fx(Effect::ResetSelection));
  }
  return fx;
}

bool AcquisitionModel::SelectRow(int row) {
  std::lock_guard<std::mutex> lock(mutex_);
  AcquisitionState& s = *s_;
  // A download in progress reads the selection, sensor ids and intervals.
  if (s.m_sornModel || s.m_downloadActive || row < 0 || row >= s.m_bufferCount) return false;
  const BufferInfo& e = s.m_bufferTable[row];
  s.m_selRow = row;
  s.m_selBuffer = e.number;
  // Buffer n starts at sample (n-1)*3126. For buffer 3 with 500 samples, the selection is
  // 6252..6752.
  s.m_selStart = (e.number - 1) * 3126;
  s.m_selEnd = s.m_selStart + e.count;
  s.m_slowInterval = static_cast<float>(e.msInterval) / 1000.0f;
  s.m_fastInterval = static_cast<float>(e.fastInterval) / 10000.0f;
  s.m_sensorId[0] = e.sensor[0];
  s.m_sensorId[1] = e.sensor[1];
  s.m_sensorId[2] = e.sensor[2];
  s.m_sensorId[3] = 0;
  return true;
}

void AcquisitionModel::SetLevelMode(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  s_->m_levelMode = on ? 1 : 0;
}

void AcquisitionModel::SetExportToExcel(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  s_->m_exportToExcel = on ? 1 : 0;
}

}  // namespace quillon

/*
 * Implements the link, view and chart interfaces that StudioModel drives: each call keeps its
 * value in a public field, and the link and chart also append one text line per changing call so
 * tests can check order. Tests and the benchmark set public fields first (sensor ids, units, model
 * name, erase answer) to shape what the model reads, then inspect fields, counters and logs
 * afterwards. Getters return the fields as they stand and log nothing. The three structs share no
 * state; each is handed to the model through its base reference.
 */
#pragma once
// Recording stand-ins for the link, the form's controls and the graph.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "studio/core/ChartSurface.h"
#include "studio/core/StudioLink.h"
#include "studio/core/StudioView.h"

namespace tessaly::test {

// Only setters, Run, AutoSensorID and the other commands append to calls; clearing calls before a
// step lets a test check just that step's traffic, for example that the last entry is "Pelmora 1".
struct FakeLink : StudioLink {
  std::vector<std::string> calls;  // the calls that change something, in order
  bool connected = true;
  std::string model = "Tolemic";
  double samplingTime = 0.2, experimentLength = 10;
  InputMode mode = InputMode::Analog;
  int maxRecords = 50000;
  bool timingAvailable = true;
  // An id of -1 marks a channel with no sensor; SensorId and Unit index these arrays directly, so
  // k must lie in 0..7.
  std::array<int, 8> ids{-1, -1, -1, -1, -1, -1, -1, -1};
  std::array<std::string, 8> units;
  // Run(true) increments runs and Run(false) increments stops; a test can detect that the model
  // stopped the link by watching stops change.
  int runs = 0, stops = 0;

  void log(std::string s) { calls.push_back(std::move(s)); }
  // Formats bools as "1" or "0", so SetDigitalTiming(true, false, true) logs "SetDigitalTiming
  // 101".
  static std::string b(bool v) { return v ? "1" : "0"; }

  bool Connected() const override { return connected; }
  std::string ModelName() const override { return model; }
  double SamplingTime() const override { return samplingTime; }
  void SamplingTime(double s) override {
    samplingTime = s;
    // std::to_string of a double prints six decimals, so SamplingTime(0.1) logs "SamplingTime
    // 0.100000".
    log("SamplingTime " + std::to_string(s));
  }
  double ExperimentLength() const override { return experimentLength; }
  void ExperimentLength(double s) override {
    experimentLength = s;
    log("ExperimentLength " + std::to_string(s));
  }
  InputMode InputModeNow() const override { return mode; }
  void SetInputMode(InputMode m) override {
    mode = m;
    log(m == InputMode::Digital ? "CHInputMode Digital" : "CHInputMode Analog");
  }
  void NoOfStroboSlit(int n) override { log("NoOfStroboSlit " + std::to_string(n)); }
  void NoOfOverSampling(int n) override { log("NoOfOverSampling " + std::to_string(n)); }
  void LoopCount(int n) override { log("LoopCount " + std::to_string(n)); }
  int MaxRecordCount() const override { return maxRecords; }
  void MaxRecordCount(int n) override {
    maxRecords = n;
    log("Max_Record_Count " + std::to_string(n));
  }
  void AutoStop(bool on) override { log("AutoStop " + b(on)); }
  void DigitalTimmingMode(bool on) override { log("DigitalTimmingMode " + b(on)); }
  bool TimingModeAvailable() const override { return timingAvailable; }
  int SensorId(int k) const override { return ids[static_cast<std::size_t>(k)]; }
  std::string Unit(int k) const override { return units[static_cast<std::size_t>(k)]; }
  void Run(bool on) override {
    (on ? runs : stops)++;
    log(on ? "Pelmora 1" : "Pelmora 0");
  }
  void SetConvertUnit(int ch, int type, double a, double bb) override {
    log("SetConvertUnit " + std::to_string(ch) + " " + std::to_string(type) + " " + std::to_string(a) + " " +
        std::to_string(bb));
  }
  void SensorRangeSetting(int ch, int r) override {
    log("SensorRangeSetting " + std::to_string(ch) + " " + std::to_string(r));
  }
  void AutoSensorID() override { log("AutoSensorID"); }
  void SetDigitalTiming(bool p1, bool p2, bool p3) override { log("SetDigitalTiming " + b(p1) + b(p2) + b(p3)); }
  void SetChangeModeFor8Port(bool on) override { log("SetChangeModeFor8Port " + b(on)); }
};

// Keeps only the latest text per value box and status panel, while textsSet counts every
// SetValueText and SetStatus call; for example, a first line with two sensed channels adds 4.
struct FakeView : StudioView {
  std::array<std::string, 8> unitLabels, values;
  std::array<bool, 8> marked{};
  std::array<std::string, 3> status;
  bool checkBoxHidden = false;
  bool eightShown = false;
  std::array<bool, 8> buttonsVisible{};
  bool buttonsEnabled = false;
  bool groupEnabled = false, checkBoxEnabled = true, running = false;
  // AskEraseKept returns eraseAnswer unchanged each time and increments questions, so a test
  // chooses the answer beforehand and counts how often it was asked.
  bool eraseAnswer = false;
  int questions = 0;
  int textsSet = 0;  // value box and status bar texts set
  // Mirrors the last DisplayCadence call; the test rig calls DisplayTick only while this is true.
  bool cadence = false;  // the display cadence runs

  void SetUnitLabel(int k, const std::string& t) override { unitLabels[static_cast<std::size_t>(k)] = t; }
  void SetValueText(int k, const std::string& t) override {
    values[static_cast<std::size_t>(k)] = t;
    ++textsSet;
  }
  void MarkCaptured(int k, bool c) override { marked[static_cast<std::size_t>(k)] = c; }
  void SetStatus(int panel, const std::string& t) override {
    status[static_cast<std::size_t>(panel)] = t;
    ++textsSet;
  }
  void HideModeCheckBox() override { checkBoxHidden = true; }
  void ShowEightPorts(bool shown) override { eightShown = shown; }
  // Copies all eight visibility flags and overwrites the enabled flag; EnableCaptureButtons later
  // changes only the flag.
  void SetCaptureButtons(const bool (&visible)[8], bool enabled) override {
    for (int k = 0; k < 8; ++k) buttonsVisible[static_cast<std::size_t>(k)] = visible[k];
    buttonsEnabled = enabled;
  }
  void EnableCaptureButtons(bool e) override { buttonsEnabled = e; }
  void EnableChannelGroup(bool e) override { groupEnabled = e; }
  void EnableModeCheckBox(bool e) override { checkBoxEnabled = e; }
  void SetRunning(bool r) override { running = r; }
  void DisplayCadence(bool on) override { cadence = on; }
  bool AskEraseKept() override {
    ++questions;
    return eraseAnswer;
  }
};

// Settings go to calls as text and data points go to the map, so the settings log stays the same
// length however many points are fed.
struct FakeChart : ChartSurface {
  std::vector<std::string> calls;  // settings, not the data points
  int subsets = 0, points = 0, repaints = 0;
  // SetXData and SetYData fill the first and second halves of the same (subset, point) entry; an
  // entry touched by only one of them keeps 0 in the other half.
  std::map<std::pair<int, int>, std::pair<float, float>> data;  // (subset, point) -> (x, y)

  void log(std::string s) { calls.push_back(std::move(s)); }
  void ReinitializeCustoms() override { log("PEreinitializecustoms"); }
  // Enum values are logged as their integer, giving lines such as "flag" followed by the number,
  // "=", then 1 or 0.
  void Set(ChartFlag f, bool v) override { log("flag" + std::to_string(static_cast<int>(f)) + "=" + (v ? "1" : "0")); }
  void Set(ChartColour c, unsigned v) override {
    log("colour" + std::to_string(static_cast<int>(c)) + "=" + std::to_string(v));
  }
  void Set(ChartNumber n, double v) override {
    log("number" + std::to_string(static_cast<int>(n)) + "=" + std::to_string(v));
  }
  void Set(ChartText t, const std::string& v) override { log("text" + std::to_string(static_cast<int>(t)) + "=" + v); }
  void Set(ChartChoice c, int v) override {
    log("choice" + std::to_string(static_cast<int>(c)) + "=" + std::to_string(v));
  }
  int Subsets() const override { return subsets; }
  void Subsets(int n) override {
    subsets = n;
    log("Subsets=" + std::to_string(n));
  }
  int Points() const override { return points; }
  // Unlike Subsets, the point count is stored without logging.
  void Points(int n) override { points = n; }
  void SetXData(int s, int p, float v) override { data[{s, p}].first = v; }
  void SetYData(int s, int p, float v) override { data[{s, p}].second = v; }
  void SetSubsetLabel(int s, const std::string& t) override { log("SubsetLabel" + std::to_string(s) + "=" + t); }
  void SetWorkingAxis(int a) override { log("WorkingAxis=" + std::to_string(a)); }
  void SetIntCell3001(int i, int v) override { log("3001[" + std::to_string(i) + "]=" + std::to_string(v)); }
  void SetIntCell3059(int i, int v) override { log("3059[" + std::to_string(i) + "]=" + std::to_string(v)); }
  void SetIntCell3271(int i, int v) override { log("3271[" + std::to_string(i) + "]=" + std::to_string(v)); }
  void SetIntProp2618(int v) override { log("2618=" + std::to_string(v)); }
  void SetIntProp2619(int v) override { log("2619=" + std::to_string(v)); }
  void SetBoolProp2975(bool v) override { log(std::string("2975=") + (v ? "1" : "0")); }
  void SetBoolProp3111(bool v) override { log(std::string("3111=") + (v ? "1" : "0")); }
  void SetBoolProp3149(bool v) override { log(std::string("3149=") + (v ? "1" : "0")); }
  // Only counted, so a test can check whether a timer tick repainted by comparing repaints before
  // and after it.
  void Repaint() override { ++repaints; }
};

}  // namespace tessaly::test

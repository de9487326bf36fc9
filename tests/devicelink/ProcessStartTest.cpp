// The per-process sensor resolutions as a new process has them: 0 until a
// load fills them, so a channel without a sensor writes " 0.0" until then.
// This program must stay a process of its own: the state it checks lives
// once per process and any earlier test would have filled it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicelink/Pelmora.h"
#include "FakeLink.h"

namespace {
using pel::link::ProcessState;

// An Aster on COM3 whose identification answers with idReply.
struct AsterOnCom3 {
  explicit AsterOnCom3(fake::Rig& rig) {
    rig.serial->listed.push_back("COM3");
    rig.serial->answering["COM3"] = [this](const std::string& cmd) -> std::string {
      if (cmd == "s{10,3}") return "{Pelmora ASTER}\r\n";
      if (cmd == "s{16,0}" || cmd == "s{11,3}") return "{1}\r\n";
      if (cmd == "s{20}") return idReply;
      if (cmd == "s{10,5}") return "{ 1.27 3.4 0 2.5}\r\n";
      return {};
    };
  }
  std::string idReply = "{0,0,0,0}\r\n";
};

// A normal frame of length 39 (its CR counted).
std::string Frame39(std::string body) {
  body.insert(0, 36 - body.size(), ' ');
  return "{" + body + "}\r\n";
}

TEST(ProcessStart, ResolutionsAreZeroUntilALoadAndNoConstructorResetsThem) {
  for (const auto& c : ProcessState().sensors.ch)
    EXPECT_EQ(c.resolution, (std::array<double, 4>{0, 0, 0, 0}));

  fake::Rig rig;
  auto p = TPelmora::Create(nullptr, LinkFlavour::Studio(), rig.Env());
  AsterOnCom3 aster(rig);
  std::vector<std::string> records;
  p->DataReceived([&](TPelmora&, const std::wstring& d) { records.emplace_back(d.begin(), d.end()); });
  p->VCPort(3);
  ASSERT_EQ(p->InitializeComm(), 0);
  ASSERT_EQ(p->GetSensorList(), "-1,-1,-1,-1");  // no sensor found: nothing was loaded

  // Channels without a sensor write " 0.0" in records and "0.0" in the
  // one-shot reading, whatever the frame carries for them.
  EXPECT_EQ(p->GetCurrentValue(), "0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0;");
  p->F_.CheckForExperiment = false;
  ASSERT_EQ(p->Pelmora(true), 0);
  rig.serial->Deliver(Frame39("1.27 3.4 0 2.5"));
  EXPECT_EQ(records, std::vector<std::string>{"1,0.00000000, 0.0, 0.0, 0.0, 0.0;"});
  p->Pelmora(false);

  // A sensor found loads the tables (the registry's default when it has no
  // entry); a later component keeps what was loaded.
  aster.idReply = "{12,0,0,0}\r\n";
  ASSERT_EQ(p->AutoSensorID(), 0);
  EXPECT_EQ(ProcessState().sensors.ch[0].resolution, (std::array<double, 4>{0.001, 0.001, 0.001, 0.000001}));
  p->CloseComm();
  p.reset();
  fake::Rig second;
  auto q = TPelmora::Create(nullptr, LinkFlavour::Studio(), second.Env());
  EXPECT_EQ(ProcessState().sensors.ch[0].resolution, (std::array<double, 4>{0.001, 0.001, 0.001, 0.000001}));
}

}  // namespace

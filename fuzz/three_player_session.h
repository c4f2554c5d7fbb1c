// A session of three players' state machines (a host and two members) that
// hear each other directly, for the fuzz targets of the session's machine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/session_machine.h"

struct RThreePlayerSession {
  std::vector<std::unique_ptr<platform::CSessionMachine>> machines;
  int64_t now = 0;

  RThreePlayerSession() {
    for (uint64_t i = 0; i < 3; ++i) {
      std::array<uint8_t, 32> seed{};
      seed[0] = uint8_t(i + 1);
      machines.push_back(std::make_unique<platform::CSessionMachine>(platform::KeyPairFromSeed(seed), i + 1, i + 7));
    }
    machines[0]->Create(now);
    machines[1]->Join(1, machines[0]->public_key(), now);
    machines[2]->Join(1, machines[0]->public_key(), now);
    for (int step = 0; step < 20; ++step) Exchange();
  }
  RThreePlayerSession(const RThreePlayerSession& other) : now(other.now) {
    for (const auto& m : other.machines) machines.push_back(std::make_unique<platform::CSessionMachine>(*m));
  }
  // Everything sent goes to its receiver; time moves a little.
  void Exchange() {
    now += 50;
    for (auto& m : machines) {
      m->Tick(now);
      for (auto& d : m->TakeOutgoing())
        if (d.to >= 1 && d.to <= machines.size()) {
          const uint64_t from = uint64_t(&m - &machines[0]) + 1;
          machines[d.to - 1]->OnDatagram(from, d.bytes.data(), d.bytes.size(), now);
        }
    }
  }
};

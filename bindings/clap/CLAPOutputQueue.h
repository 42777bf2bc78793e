#pragma once

#include "platform/clap/ClapProcess.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The editor's changes on their way to the host: gesture begins, values and gesture ends,
// queued on the main thread and handed to the host's output event list by the next process or
// flush call, in the order they were made. One producer (the main thread) and one consumer at a
// time (process or flush, which the host never runs at once), so two atomic positions are the
// only synchronisation: nothing waits, nothing allocates. A full queue refuses the change (Push
// is false): the host has called neither process nor flush for thousands of changes, though
// asked to.
class CLAPOutputQueue {
public:
  static constexpr std::size_t kCapacity = 4096;

  struct Entry {
    std::uint16_t type = 0; // CLAP_EVENT_PARAM_VALUE, _GESTURE_BEGIN or _GESTURE_END
    clap_id id = CLAP_INVALID_ID;
    double value = 0.0; // plain, for values
  };

  // [main]
  bool Push(const Entry& entry) {
    const std::size_t tail = writePosition.load(std::memory_order_relaxed);
    if (tail - readPosition.load(std::memory_order_acquire) >= kCapacity) return false;
    entries[tail % kCapacity] = entry;
    writePosition.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Pushes the queued entries to `out` as events at frame 0; stops at the first the host does
  // not take, which stays queued.
  // [audio, or main while inactive]
  void Drain(const clap_output_events* out) {
    if (!out || !out->try_push) return;
    std::size_t head = readPosition.load(std::memory_order_relaxed);
    const std::size_t tail = writePosition.load(std::memory_order_acquire);
    for (; head != tail; ++head) {
      if (!PushEvent(out, entries[head % kCapacity])) break;
    }
    readPosition.store(head, std::memory_order_release);
  }

  // [any thread]
  bool Empty() const {
    return readPosition.load(std::memory_order_acquire) ==
           writePosition.load(std::memory_order_acquire);
  }

private:
  static bool PushEvent(const clap_output_events* out, const Entry& e) {
    if (e.type == CLAP_EVENT_PARAM_VALUE) {
      clap_event_param_value event{};
      event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, e.type, 0};
      event.param_id = e.id;
      event.note_id = -1;
      event.port_index = -1;
      event.channel = -1;
      event.key = -1;
      event.value = e.value;
      return out->try_push(out, &event.header);
    }
    clap_event_param_gesture event{};
    event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, e.type, 0};
    event.param_id = e.id;
    return out->try_push(out, &event.header);
  }

  std::array<Entry, kCapacity> entries{};
  std::atomic<std::size_t> writePosition{0};
  std::atomic<std::size_t> readPosition{0};
};

// The fault injector's state. The armed path takes a mutex: it runs in tests
// only, where it must count the steps of every thread exactly.
#include "platform/rtl/zyl_iofault.h"

#include <mutex>

namespace zyl {

namespace {
// Process-wide; every field is read and written only under Lock.
struct TFaultState {
  std::mutex Lock;
  int64_t Target = 0;
  int64_t Count = 0;
  int ErrorCode = EIO;
  bool Fired = false;
  TIOStep FiredStep = iosOpen;
};

TFaultState& State() {
  static TFaultState state;
  return state;
}
}  // namespace

std::atomic<bool> iofault_detail::Armed{false};

bool iofault_detail::CountStep(TIOStep Step) noexcept {
  TFaultState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  // Re-checked under the lock, so a ClearIOFault that lands after InjectIOFault's load stops
  // counting.
  if (!Armed.load(std::memory_order_relaxed)) return false;
  // Count is 1 or more after the increment, so Target 0 never matches and the hook only counts.
  if (++s.Count != s.Target) return false;
  s.Fired = true;
  s.FiredStep = Step;
  // The caller skips its system call and reports this errno.
  errno = s.ErrorCode;
  return true;
}

void SetIOFault(int64_t N, int ErrorCode) noexcept {
  TFaultState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  s.Target = N;
  s.Count = 0;
  s.ErrorCode = ErrorCode;
  s.Fired = false;
  // Armed is set last, after the count and flag are reset.
  iofault_detail::Armed.store(true, std::memory_order_relaxed);
}

int64_t ClearIOFault() noexcept {
  TFaultState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  iofault_detail::Armed.store(false, std::memory_order_relaxed);
  // Count survives disarming, so IOStepCount still reads it.
  return s.Count;
}

int64_t IOStepCount() noexcept {
  TFaultState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  return s.Count;
}

bool IOFaultFired() noexcept {
  TFaultState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  return s.Fired;
}

TIOStep IOFaultStep() noexcept {
  TFaultState& s = State();
  std::lock_guard<std::mutex> guard(s.Lock);
  return s.FiredStep;
}

}  // namespace zyl

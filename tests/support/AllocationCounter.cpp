#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <dlfcn.h>
#include <pthread.h>

// Thread-local counters of trivial type: reading them needs no allocation and no lock, so the
// counting functions below may run anywhere, even inside the allocator.
namespace {

thread_local bool counting = false;
thread_local std::size_t heapCalls = 0;
thread_local std::size_t lockCalls = 0;

void CountHeapCall() {
  if (counting) ++heapCalls;
}

void CountLockCall() {
  if (counting) ++lockCalls;
}

// The definition after ours (the C library's, or a sanitizer's interceptor, which must still
// see every lock to know the order of events between threads).
template <typename Function>
Function Next(std::atomic<Function>& slot, const char* name) {
  Function f = slot.load(std::memory_order_acquire);
  if (!f) {
    f = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    slot.store(f, std::memory_order_release);
  }
  return f;
}

} // namespace

namespace korvel::test {

AllocationCounter::AllocationCounter()
    : startCount(heapCalls), startLocks(lockCalls), wasCounting(counting) {
  counting = true;
}

AllocationCounter::~AllocationCounter() {
  counting = wasCounting;
}

std::size_t AllocationCounter::Count() const {
  return heapCalls - startCount;
}

std::size_t AllocationCounter::Locks() const {
  return lockCalls - startLocks;
}

} // namespace korvel::test

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// A sanitizer owns the allocator and intercepts every allocation function; its hooks see each
// allocation and release, operator new and delete included, without replacing anything.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*,
                                                                  std::size_t),
                                                         void (*)(const volatile void*));

namespace {
void OnAllocate(const volatile void*, std::size_t) {
  CountHeapCall();
}
void OnRelease(const volatile void*) {
  CountHeapCall();
}
[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnRelease);
} // namespace

#else

// The C library's allocator under its own names; the standard library's operator new and
// delete call the public names, so they arrive here.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
  CountHeapCall();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  CountHeapCall();
  return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
  CountHeapCall();
  return __libc_realloc(p, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  CountHeapCall();
  return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  CountHeapCall();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  CountHeapCall();
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void free(void* p) {
  if (p) CountHeapCall();
  __libc_free(p);
}
}

#endif

// Locks, in every build.
namespace {
using MutexFunction = int (*)(pthread_mutex_t*);
using TimedMutexFunction = int (*)(pthread_mutex_t*, const struct timespec*);
using ClockMutexFunction = int (*)(pthread_mutex_t*, clockid_t, const struct timespec*);
using RwLockFunction = int (*)(pthread_rwlock_t*);
using SpinFunction = int (*)(pthread_spinlock_t*);

std::atomic<MutexFunction> nextMutexLock, nextMutexTryLock;
std::atomic<TimedMutexFunction> nextMutexTimedLock;
std::atomic<ClockMutexFunction> nextMutexClockLock;
std::atomic<RwLockFunction> nextReadLock, nextWriteLock, nextTryReadLock, nextTryWriteLock;
std::atomic<SpinFunction> nextSpinLock, nextSpinTryLock;

// Looked up before any test runs: dlsym may allocate, which a counted call must not show.
[[maybe_unused]] const bool resolved = [] {
  Next(nextMutexLock, "pthread_mutex_lock");
  Next(nextMutexTryLock, "pthread_mutex_trylock");
  Next(nextMutexTimedLock, "pthread_mutex_timedlock");
  Next(nextMutexClockLock, "pthread_mutex_clocklock");
  Next(nextReadLock, "pthread_rwlock_rdlock");
  Next(nextWriteLock, "pthread_rwlock_wrlock");
  Next(nextTryReadLock, "pthread_rwlock_tryrdlock");
  Next(nextTryWriteLock, "pthread_rwlock_trywrlock");
  Next(nextSpinLock, "pthread_spin_lock");
  Next(nextSpinTryLock, "pthread_spin_trylock");
  return true;
}();
} // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
  CountLockCall();
  return Next(nextMutexLock, "pthread_mutex_lock")(m);
}

int pthread_mutex_trylock(pthread_mutex_t* m) {
  CountLockCall();
  return Next(nextMutexTryLock, "pthread_mutex_trylock")(m);
}

int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* until) {
  CountLockCall();
  return Next(nextMutexTimedLock, "pthread_mutex_timedlock")(m, until);
}

int pthread_mutex_clocklock(pthread_mutex_t* m, clockid_t clock, const struct timespec* until) {
  CountLockCall();
  return Next(nextMutexClockLock, "pthread_mutex_clocklock")(m, clock, until);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  CountLockCall();
  return Next(nextReadLock, "pthread_rwlock_rdlock")(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  CountLockCall();
  return Next(nextWriteLock, "pthread_rwlock_wrlock")(l);
}

int pthread_rwlock_tryrdlock(pthread_rwlock_t* l) {
  CountLockCall();
  return Next(nextTryReadLock, "pthread_rwlock_tryrdlock")(l);
}

int pthread_rwlock_trywrlock(pthread_rwlock_t* l) {
  CountLockCall();
  return Next(nextTryWriteLock, "pthread_rwlock_trywrlock")(l);
}

int pthread_spin_lock(pthread_spinlock_t* l) {
  CountLockCall();
  return Next(nextSpinLock, "pthread_spin_lock")(l);
}

int pthread_spin_trylock(pthread_spinlock_t* l) {
  CountLockCall();
  return Next(nextSpinTryLock, "pthread_spin_trylock")(l);
}
}

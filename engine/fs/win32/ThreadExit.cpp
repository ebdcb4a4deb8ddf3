// The end of a thread's thread_local objects, in place of the C++ library's, which mingw-w64's
// GCC 12 gets wrong twice. Its destructors run only after the objects' storage is freed: the
// compiler keeps thread_local objects in storage it frees through a thread key of its own,
// created before the library's, and the system runs key destructors oldest key first. And on
// 32-bit Windows a member function takes its object in ECX (thiscall), but the library calls
// the destructors it was given as plain functions. Either way a scan thread that ends frees
// through stray pointers and corrupts the heap.
#include <pthread.h>

#include <cstdlib>

namespace {

#if defined(__i386__)
using Destructor = void(__thiscall*)(void*);
#else
using Destructor = void (*)(void*);
#endif

struct ThreadExit {
  Destructor destructor;
  void* object;
  ThreadExit* next;
};

pthread_key_t exitsKey;
pthread_once_t exitsKeyOnce = PTHREAD_ONCE_INIT;

// Runs the thread's destructors, the last registered first. The system has cleared the key; a
// destructor that registers another object sets it again, and the system then calls this once
// more.
void RunExits(void* first) {
  for (auto* exit = static_cast<ThreadExit*>(first); exit != nullptr;) {
    ThreadExit* const next = exit->next;
    exit->destructor(exit->object);
    std::free(exit);
    exit = next;
  }
}

void CreateExitsKey() { pthread_key_create(&exitsKey, &RunExits); }

// Before the first thread_local object is made, so that this key is older than the one the
// objects' storage is freed through.
[[gnu::constructor(101)]] void CreateExitsKeyFirst() {
  pthread_once(&exitsKeyOnce, &CreateExitsKey);
}

}  // namespace

extern "C" int __cxa_thread_atexit(Destructor destructor, void* object, void*) {
  pthread_once(&exitsKeyOnce, &CreateExitsKey);
  auto* exit = static_cast<ThreadExit*>(std::malloc(sizeof(ThreadExit)));
  if (exit == nullptr) return -1;
  *exit = ThreadExit{destructor, object, static_cast<ThreadExit*>(pthread_getspecific(exitsKey))};
  if (pthread_setspecific(exitsKey, exit) != 0) {
    std::free(exit);
    return -1;
  }
  return 0;
}
